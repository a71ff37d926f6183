// The default method's rotation: the fixed turns, and nested dissection's runs
// taking the others' turns while they hold the best tree, up to an equal time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run/rotation.h"

using namespace ranvik::detail;

namespace {

// The methods of runs 0 .. k-1 with nothing recorded.
std::string turns(const MethodRotation& r, int k, bool greedyUseful = true) {
  std::string out;
  for (int i = 0; i < k; i++) out += "SGN"[methodIndex(r.next(i, greedyUseful, false, false))];
  return out;
}

}  // namespace

TEST(Rotation, FixedTurns) {
  MethodRotation plain;
  EXPECT_EQ(turns(plain, 6), "GSGSGS");
  EXPECT_EQ(turns(plain, 4, false), "SSSS");
  MethodRotation nested;
  nested.nestedOn = true;
  EXPECT_EQ(turns(nested, 7), "NGSNGSN");
  EXPECT_EQ(turns(nested, 7, false), "NSSNSSN");
  // Past the time limit no greedy run; past the budget only separator runs.
  EXPECT_EQ(nested.next(1, true, true, false), RunMethod::separators);
  EXPECT_EQ(nested.next(3, true, false, true), RunMethod::separators);
}

TEST(Rotation, NestedRunsFollowTheirBestTreeUpToAnEqualTime) {
  struct Case {
    const char* name;
    bool followBest;
    std::optional<RunMethod> bestMethod;
    int64_t separator, greedy, nested;  // the times recorded
    RunMethod expected;                 // the method of run 1 (a greedy turn)
  };
  const Case cases[] = {
      {"nested holds the best tree, less time", true, RunMethod::nested, 50, 10, 59, RunMethod::nested},
      {"nested holds the best tree, equal time", true, RunMethod::nested, 50, 10, 60, RunMethod::greedy},
      {"the separator method holds it", true, RunMethod::separators, 50, 10, 1, RunMethod::greedy},
      {"no best tree yet", true, std::nullopt, 50, 10, 1, RunMethod::greedy},
      {"fixed rotation", false, RunMethod::nested, 50, 10, 1, RunMethod::greedy},
  };
  for (const Case& c : cases) {
    MethodRotation r;
    r.nestedOn = true;
    r.followBest = c.followBest;
    r.record(RunMethod::separators, c.separator, c.bestMethod == RunMethod::separators);
    r.record(RunMethod::greedy, c.greedy, false);
    r.record(RunMethod::nested, c.nested, c.bestMethod == RunMethod::nested);
    EXPECT_EQ(r.next(1, true, false, false), c.expected) << c.name;
  }
  // A later run that lowers nothing keeps the holder; one that lowers it takes over.
  MethodRotation r;
  r.nestedOn = true;
  r.record(RunMethod::nested, 1, true);
  r.record(RunMethod::separators, 100, false);
  EXPECT_EQ(r.next(4, true, false, false), RunMethod::nested);
  r.record(RunMethod::separators, 1, true);
  EXPECT_EQ(r.next(4, true, false, false), RunMethod::greedy);
  // Without nested dissection nothing changes the turns.
  MethodRotation plain;
  plain.record(RunMethod::nested, 1, true);
  EXPECT_EQ(turns(plain, 4), "GSGS");
}
