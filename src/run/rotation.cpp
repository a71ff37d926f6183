// The default method's rotation.
#include "run/rotation.h"

namespace ranvik::detail {

const char* runMethodName(int method) {
  static constexpr const char* kNames[kRunMethods] = {"separator", "greedy", "nested"};
  return method >= 0 && method < kRunMethods ? kNames[method] : "?";
}

int MethodRotation::next(int runsMade, bool greedyUseful, bool pastLimit, bool pastBudget) const {
  if (pastBudget) return kSeparatorMethod;
  const int turn = nestedOn ? (runsMade == 0 ? kNestedMethod : (runsMade - 1) % 3) : runsMade % 2;
  if (nestedOn && followBest && bestMethod == kNestedMethod &&
      time[kNestedMethod] < time[kSeparatorMethod] + time[kGreedyMethod])
    return kNestedMethod;
  if (turn == kNestedMethod) return kNestedMethod;
  return greedyUseful && !pastLimit && turn == 0 ? kGreedyMethod : kSeparatorMethod;
}

void MethodRotation::record(int method, int64_t spent, bool lowered) {
  time[method] += spent;
  if (lowered) bestMethod = method;
}

}  // namespace ranvik::detail
