// The default method's rotation: the fixed turns, and nested dissection's runs
// taking the others' turns while they hold the best tree, up to an equal time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/rotation.h"

using namespace ranvik::detail;

namespace {

// The methods of runs 0 .. k-1 with nothing recorded.
std::string turns(const MethodRotation& r, int k, bool greedyUseful = true) {
  std::string out;
  for (int i = 0; i < k; i++) out += "SGN"[r.next(i, greedyUseful, false, false)];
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
  EXPECT_EQ(nested.next(1, true, true, false), kSeparatorMethod);
  EXPECT_EQ(nested.next(3, true, false, true), kSeparatorMethod);
}

TEST(Rotation, NestedRunsFollowTheirBestTreeUpToAnEqualTime) {
  struct Case {
    const char* name;
    bool followBest;
    int bestMethod;
    int64_t separator, greedy, nested;  // the times recorded
    int expected;                       // the method of run 1 (a greedy turn)
  };
  const Case cases[] = {
      {"nested holds the best tree, less time", true, kNestedMethod, 50, 10, 59, kNestedMethod},
      {"nested holds the best tree, equal time", true, kNestedMethod, 50, 10, 60, kGreedyMethod},
      {"the separator method holds it", true, kSeparatorMethod, 50, 10, 1, kGreedyMethod},
      {"no best tree yet", true, -1, 50, 10, 1, kGreedyMethod},
      {"fixed rotation", false, kNestedMethod, 50, 10, 1, kGreedyMethod},
  };
  for (const Case& c : cases) {
    MethodRotation r;
    r.nestedOn = true;
    r.followBest = c.followBest;
    r.record(kSeparatorMethod, c.separator, c.bestMethod == kSeparatorMethod);
    r.record(kGreedyMethod, c.greedy, false);
    r.record(kNestedMethod, c.nested, c.bestMethod == kNestedMethod);
    EXPECT_EQ(r.next(1, true, false, false), c.expected) << c.name;
  }
  // A later run that lowers nothing keeps the holder; one that lowers it takes over.
  MethodRotation r;
  r.nestedOn = true;
  r.record(kNestedMethod, 1, true);
  r.record(kSeparatorMethod, 100, false);
  EXPECT_EQ(r.next(4, true, false, false), kNestedMethod);
  r.record(kSeparatorMethod, 1, true);
  EXPECT_EQ(r.next(4, true, false, false), kGreedyMethod);
  // Without nested dissection nothing changes the turns.
  MethodRotation plain;
  plain.record(kNestedMethod, 1, true);
  EXPECT_EQ(turns(plain, 4), "GSGS");
}
