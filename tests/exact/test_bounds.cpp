// The cheap lower bounds: never above the tree depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "exact/bottomup.h"
#include "exact/bounds.h"
#include "construct/dfsforest.h"
#include "exact/exact.h"
#include "exact/topchain.h"
#include "fixtures.h"
#include "improve/resolve.h"
#include "io/settings.h"

using namespace ranvik::detail;

// Holds the bounds against the brute-force depth on 120 small random graphs, then against exact
// values on families.
TEST(Bounds, NeverAboveTheDepthAndExactOnFamilies) {
  std::mt19937 gen(5);
  for (int rep = 0; rep < 120; rep++) {
    const int n = 1 + rep % 12;
    // Size and density share one remainder: a single vertex goes with 0.1, twelve with 0.87.
    EdgeList e = randomDensityEdges(n, 0.1 + 0.07 * (rep % 12), gen);
    if (n > 1) e.push_back({0, 0});
    if (!e.empty()) e.push_back(e.front());
    Graph g = makeGraph(n, e, false);
    const int depth = bruteForceDepth(n, e);
    EXPECT_LE(degeneracyBound(g), depth);
    EXPECT_LE(pathBound(g), depth);
    EXPECT_GE(cheapLowerBound(g), 1);
  }
  EXPECT_EQ(cheapLowerBound(makeGraph(0, {}, false)), 0);
  EXPECT_EQ(degeneracyBound(makeGraph(9, cliqueEdges(9), false)), 9);
  // The bound is degeneracy plus one: 2 + 1 for a grid.
  EXPECT_EQ(degeneracyBound(makeGraph(30, gridEdges(5, 6), false)), 3);
  // A path of 2^5 - 1 vertices fits five levels; one more vertex needs a sixth.
  EXPECT_EQ(pathBound(makeGraph(31, pathEdges(31), false)), 5);
  EXPECT_EQ(pathBound(makeGraph(32, pathEdges(32), false)), 6);
  // Loops and the repeat add no degree, so 1 + 1.
  EXPECT_EQ(degeneracyBound(makeGraph(6, {{0, 1}, {0, 1}, {1, 1}, {2, 2}}, false)), 2);
}
