// The default method's rotation.
#include "run/rotation.h"

namespace ranvik::detail {

const char* runMethodName(RunMethod method) {
  static constexpr const char* kNames[kRunMethods] = {"separator", "greedy", "nested"};
  const int i = methodIndex(method);
  return i >= 0 && i < kRunMethods ? kNames[i] : "?";
}

RunMethod runMethodOf(BuildMethod algo) {
  // Every setting other than greedy gives the separator method.
  return algo == BuildMethod::greedy ? RunMethod::greedy : RunMethod::separators;
}

RunMethod MethodRotation::next(int runsMade, bool greedyUseful, bool pastLimit, bool pastBudget) const {
  if (pastBudget) return RunMethod::separators;
  // The fixed turns: without nested dissection greedy and separator runs in
  // turn; with it, its own first run, then greedy, separator and nested runs.
  static constexpr RunMethod kPair[2] = {RunMethod::greedy, RunMethod::separators};
  static constexpr RunMethod kTriple[3] = {RunMethod::greedy, RunMethod::separators, RunMethod::nested};
  // With nested dissection on, runs 0 to 4 are nested, greedy, separators, nested, greedy.
  const RunMethod turn = !nestedOn       ? kPair[runsMade % 2]
                         : runsMade == 0 ? RunMethod::nested
                                         : kTriple[(runsMade - 1) % 3];
  const int64_t others = time[methodIndex(RunMethod::separators)] + time[methodIndex(RunMethod::greedy)];
  // With 10 ticks spent by the others, nested dissection takes the turn at 9 of its own but not at
  // 10. An empty bestMethod compares unequal, so nothing is taken over before some run has lowered
  // the best tree.
  if (nestedOn && followBest && bestMethod == RunMethod::nested && time[methodIndex(RunMethod::nested)] < others)
    return RunMethod::nested;
  if (turn == RunMethod::nested) return RunMethod::nested;
  // Only a greedy turn can change hands here; a separator turn never becomes a greedy one.
  return greedyUseful && !pastLimit && turn == RunMethod::greedy ? RunMethod::greedy : RunMethod::separators;
}

void MethodRotation::record(RunMethod method, int64_t spent, bool lowered) {
  time[methodIndex(method)] += spent;
  // A run that lowers nothing leaves the previous holder in place.
  if (lowered) bestMethod = method;
}

}  // namespace ranvik::detail
