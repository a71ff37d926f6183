// The ladder of minors: its bound is the depth of its largest minor, never above the graph's, above degeneracy on deep sparse graphs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exact/bottomup.h"
#include "exact/bounds.h"
#include "exact/exact.h"
#include "exact/minorbound.h"
#include "exact/treewidth.h"
#include "fixtures.h"

using namespace ranvik::detail;

namespace {

constexpr int64_t kFar = INT64_MAX / 2;

// The tree depth of g: the brute force up to bruteMax vertices, else the root-first search.
int depthOf(const Graph& g, int bruteMax) {
  if (g.n <= bruteMax) return bruteForceDepth(g.n, edgesOf(g));
  const int depth = rootFirstDepth(g);
  EXPECT_NE(depth, -1) << "the root-first search did not complete";
  return depth;
}

// The bound the ladder proves: the least k it does not refute, where every
// minor is at most that deep.
int ladderBound(MinorLadder& ladder, BottomUpDepth& bu) {
  int k = 0;
  int r;
  while ((r = ladder.decide(bu, k, kFar)) == MinorLadder::No) k++;
  EXPECT_EQ(r, MinorLadder::Spent);
  return k;
}

// The ladder of g from firstRung vertices up to maxMinor: its bound is the
// depth of its largest minor (the one the contraction meets at that size) and
// at most depth; so is the contraction's treewidth bound.
void expectLadderOf(const Graph& g, int depth, int firstRung, int maxMinor, int bruteMax, const std::string& what) {
  MinorLadder ladder;
  ladder.start(g, maxMinor, firstRung);
  ASSERT_TRUE(ladder.prepare(nullptr, kFar));
  EXPECT_LE(ladder.widthBound(), depth) << what;
  BottomUpDepth bu(1 << 24);
  const int bound = ladderBound(ladder, bu);
  EXPECT_LE(bound, depth) << what;
  if (ladder.rungs() == 0) {
    EXPECT_EQ(bound, 0) << what;
    return;
  }
  Contraction c;
  c.start(g, Contraction::LeastDegree);
  c.contractTo(ladder.rungSize(ladder.rungs() - 1), nullptr, kFar);
  EXPECT_EQ(bound, depthOf(c.minor(), bruteMax)) << what;
}

}  // namespace

TEST(MinorLadder, TheDepthOfItsLargestMinorOnEveryGraphOfUpToEightVertices) {
  for (int n = 2; n <= 8; n++)
    for (const EdgeList& e : graphsUpToIsomorphism(n)) {
      const Graph g = makeGraph(n, e, false);
      expectLadderOf(g, bruteForceDepth(n, e), 1, n - 1, n, std::to_string(n) + " vertices, " +
                                                                 std::to_string(e.size()) + " edges");
      if (::testing::Test::HasFailure()) return;
    }
}

TEST(MinorLadder, TheDepthOfItsLargestMinorOnRandomGraphs) {
  std::mt19937 gen(17);
  for (int rep = 0; rep < 48; rep++) {
    const int n = 9 + rep % 12;  // 9 .. 20 vertices
    const double p = 0.12 + 0.1 * (rep % 7);
    const Graph g = makeGraph(n, randomDensityEdges(n, p, gen), false);
    expectLadderOf(g, depthOf(g, 0), 2 + rep % 4, n - 1 - rep % 3, 0,
                   "n " + std::to_string(n) + " p " + std::to_string(p));
  }
}

TEST(MinorLadder, AboveDegeneracyOnAGrid) {
  // Rungs of 16 to 39 vertices along the contraction of a 9 x 9 grid.
  const Graph g = makeGraph(81, gridEdges(9, 9), false);
  MinorLadder ladder;
  ladder.start(g, 40);
  ASSERT_TRUE(ladder.prepare(nullptr, kFar));
  EXPECT_EQ(ladder.rungSize(0), MinorLadder::kFirstRung);
  EXPECT_EQ(ladder.rungSize(ladder.rungs() - 1), 39);
  BottomUpDepth bu(1 << 26);
  const int bound = ladderBound(ladder, bu);
  EXPECT_EQ(degeneracyBound(g), 3);
  EXPECT_GE(bound, 8);
  EXPECT_GT(bound, ladder.widthBound());
}

TEST(MinorLadder, GoesOnAfterADeadlineAndGivesUpAtTheMemory) {
  const Graph g = makeGraph(120, randomEdges(120, 180, 8), false);
  MinorLadder whole, sliced;
  whole.start(g, 40);
  ASSERT_TRUE(whole.prepare(nullptr, kFar));
  BottomUpDepth bu(1 << 26);
  const int bound = ladderBound(whole, bu);
  // Slices that end at once: the deadline has passed.
  sliced.start(g, 40);
  int slices = 0;
  while (!sliced.prepare(nullptr, 0)) slices++;
  EXPECT_GT(slices, 0);
  BottomUpDepth bu2(1 << 26);
  int k = 0;
  for (int r; (r = sliced.decide(bu2, k, 0)) != MinorLadder::Spent;) {
    ASSERT_FALSE(bu2.outOfMemory());
    if (r == MinorLadder::No) k++;
  }
  EXPECT_EQ(k, bound);
  // Decisions with too little memory give up and stay given up.
  MinorLadder tight;
  tight.start(g, 40);
  ASSERT_TRUE(tight.prepare(nullptr, kFar));
  BottomUpDepth small(1 << 10);
  EXPECT_EQ(tight.decide(small, bound - 1, kFar), MinorLadder::Aborted);
  EXPECT_TRUE(small.outOfMemory());
  EXPECT_EQ(tight.decide(small, bound - 1, kFar), MinorLadder::Aborted);
}
