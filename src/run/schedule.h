// The shares of the engines beside the runs, each within its share of the search's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "run/search.h"

namespace ranvik::detail {

// The engines that share a search's time with its runs: the whole-graph exact
// search (bottom-up decisions, root-first search, top-chain search) and the
// annealing of orders on small graphs, given turns between the runs, and the
// subtree re-solve of each run's tree (see schedule.cpp).
class EngineSchedule {
 public:
  // improving: whether the steps that change a built tree (the top-chain search) run.
  EngineSchedule(Search& s, bool improving);
  ~EngineSchedule();
  EngineSchedule(const EngineSchedule&) = delete;
  EngineSchedule& operator=(const EngineSchedule&) = delete;

  // Whether the whole graph gets the exact search.
  bool wholeGraphExact() const;
  // The engines' turns before a run (all: the vertices in order); lowerBound is
  // raised by what they prove. False once the search is to end: the best tree
  // meets the bound, or the stop flag.
  bool turns(Search& s, const std::vector<int>& all, int& lowerBound);
  // The subtree re-solve of the run's forest in theNodes (of height runHeight,
  // built in runTicks of the clock); parent is scratch of n entries.
  void resolve(Search& s, int runHeight, std::vector<int>& parent, int64_t runTicks);
  // The trace line of the time each engine took.
  void trace(const Search& s, int64_t runTicks) const;

 private:
  struct Engines;
  std::unique_ptr<Engines> e_;
  bool exactOn_;
};

// Graphs of at most this many vertices get the whole-graph exact search.
int wholeExactMaxVertices();

// Processor time that `decisions` more bottom-up decisions take, predicted from
// the costs of the last two ended (before, then last) and the time already spent
// on the first of them: each costs the last one's times the growth from before to
// last, at least 2; the one under way at least what it has taken. -1 when
// `before` is too short to measure a growth.
double predictedDecisionTicks(int64_t before, int64_t last, int64_t spent, int decisions);

}  // namespace ranvik::detail
