// The default method's rotation: which construction method makes the next run.
#pragma once

#include <cstdint>
#include <optional>

#include "core/config.h"

namespace ranvik::detail {

// The construction methods of the run loop's runs: the separator method, the
// greedy method and nested dissection (its own runs only under the hybrid method).
enum class RunMethod { separators = 0, greedy = 1, nested = 2 };
constexpr int kRunMethods = 3;

// Its index in tables of one entry per method.
constexpr int methodIndex(RunMethod method) { return static_cast<int>(method); }
const char* runMethodName(RunMethod method);
// The method of every run under a single-method setting (separators or greedy).
RunMethod runMethodOf(BuildMethod algo);

// The rotation of the hybrid method (-hybrid, the default). Without nested
// dissection, greedy and separator runs in turn. With it, the first run is
// nested dissection's (its first tree comes within about a second on graphs
// of millions of edges), then greedy, separator and nested runs in turn.
// While a nested dissection run holds the best tree, nested dissection also
// takes the other methods' turns until its time equals theirs together: its
// runs cost a fraction of a separator run, and on graphs where its improved
// trees are the lowest (hubs, social networks) the fixed turns left it a few
// percent of the time. Greedy turns go to the separator method once greedy
// runs are of no use, past the time limit and past the run budget.
struct MethodRotation {
  bool nestedOn = false;      // nested dissection takes part
  bool followBest = true;     // its runs take the turns of the others while they hold the best tree
  int64_t time[kRunMethods] = {0, 0, 0};  // each method's time so far (its runs and their improvement)
  std::optional<RunMethod> bestMethod;    // the method whose run last lowered the best tree, if any

  // The method of run number runsMade (0 for the first).
  RunMethod next(int runsMade, bool greedyUseful, bool pastLimit, bool pastBudget) const;
  // A run of method took this long and lowered the best tree or not.
  void record(RunMethod method, int64_t spent, bool lowered);
};

}  // namespace ranvik::detail
