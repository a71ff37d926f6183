// The contraction's treewidth bounds and its minors: never above the tree depth, above degeneracy where a graph has a deep minor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/workclock.h"
#include "exact/bounds.h"
#include "exact/exact.h"
#include "exact/treewidth.h"
#include "fixtures.h"

using namespace ranvik::detail;

namespace {

constexpr int64_t kFar = INT64_MAX / 2;
const Contraction::Rule kRules[] = {Contraction::LeastDegree, Contraction::FewestCommon, Contraction::MostCommon};

// The tree depth by the root-first search (graphs too large for the brute force).
int exactDepth(const Graph& g) {
  const int depth = rootFirstDepth(g);
  EXPECT_NE(depth, -1) << "the root-first search did not complete";
  return depth;
}

// Every bound of g at most depth; every minor the least-degree contraction
// meets has the size asked, simple symmetric lists and a depth of at most
// depth (by brute force up to bruteMax vertices).
void expectBoundsOf(const Graph& g, int depth, int bruteMax, const std::string& what) {
  for (Contraction::Rule rule : kRules) EXPECT_LE(contractionBound(g, rule), depth) << what << " rule " << rule;
  Contraction c;
  c.start(g, Contraction::LeastDegree);
  for (int size = g.n - 1; size >= 1; size--) {
    ASSERT_TRUE(c.contractTo(size, nullptr, kFar));
    const Graph m = c.minor();
    ASSERT_EQ(m.n, size) << what;
    const EdgeList e = edgesOf(m);
    int entries = 0;
    for (int v = 0; v < m.n; v++) {
      std::vector<int> seen;
      for (const int* p = m.neighbors[v]; *p != -1; p++, entries++) {
        EXPECT_NE(*p, v) << what << ": a loop in the minor of " << size;
        EXPECT_EQ(areNeighbours(v, *p, m), 1) << what;
        seen.push_back(*p);
      }
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << what << ": a repeated neighbour";
    }
    EXPECT_EQ(entries, 2 * static_cast<int>(e.size())) << what << ": lists not symmetric";
    if (size <= bruteMax) {
      EXPECT_LE(bruteForceDepth(m.n, e), depth) << what << ": minor of " << size;
    }
  }
}

}  // namespace

TEST(Contraction, NeverAboveTheDepthOnEveryGraphOfUpToEightVertices) {
  const int classes[] = {1, 1, 2, 4, 11, 34, 156, 1044, 12346};
  for (int n = 1; n <= 8; n++) {
    const std::vector<EdgeList> graphs = graphsUpToIsomorphism(n);
    ASSERT_EQ(static_cast<int>(graphs.size()), classes[n]) << n << " vertices";
    for (const EdgeList& e : graphs) {
      const Graph g = makeGraph(n, e, false);
      expectBoundsOf(g, bruteForceDepth(n, e), n, std::to_string(n) + " vertices, " + std::to_string(e.size()) +
                                                      " edges");
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(Contraction, NeverAboveTheDepthOnRandomGraphs) {
  std::mt19937 gen(11);
  for (int rep = 0; rep < 60; rep++) {
    const int n = 9 + rep % 12;  // 9 .. 20 vertices
    const double p = 0.1 + 0.08 * (rep % 9);
    EdgeList e = randomDensityEdges(n, p, gen);
    if (!e.empty()) e.push_back(e.front());  // a repeated entry
    e.push_back({0, 0});                     // and a loop, both left out
    const Graph g = makeGraph(n, e, false);
    expectBoundsOf(g, exactDepth(g), 14, "n " + std::to_string(n) + " p " + std::to_string(p));
  }
}

TEST(Contraction, AboveDegeneracyOnAGridAndExactOnCliques) {
  // A grid's degeneracy is 2, its treewidth its side: contracting its corners
  // and borders inwards keeps its least degree at 3 and more.
  const Graph grid = makeGraph(64, gridEdges(8, 8), false);
  EXPECT_EQ(degeneracyBound(grid), 3);
  EXPECT_GE(contractionBound(grid, Contraction::LeastDegree), 5);
  EXPECT_GE(contractionBound(grid, Contraction::FewestCommon), 5);
  for (Contraction::Rule rule : kRules) {
    EXPECT_EQ(contractionBound(makeGraph(7, cliqueEdges(7), false), rule), 7);
    EXPECT_EQ(contractionBound(makeGraph(0, {}, false), rule), 0);
    EXPECT_EQ(contractionBound(makeGraph(5, {}, false), rule), 1);
  }
}

TEST(Contraction, GoesOnAfterADeadlineAndChargesTheSameWork) {
  const Graph g = makeGraph(400, randomEdges(400, 1600, 3), false);
  Contraction whole;
  whole.start(g, Contraction::FewestCommon);
  WorkClock once;
  once.setCounting(true);
  ASSERT_TRUE(whole.contractTo(0, &once, kFar));
  Contraction sliced;
  sliced.start(g, Contraction::FewestCommon);
  WorkClock clock;
  clock.setCounting(true);
  int slices = 0;
  // Each slice ends at once: its deadline is already past.
  while (!sliced.contractTo(0, &clock, clock.now())) slices++;
  EXPECT_GT(slices, 2);
  EXPECT_EQ(sliced.widthBound(), whole.widthBound());
  EXPECT_EQ(sliced.left(), 0);
  EXPECT_GT(once.charged(), 0);
  EXPECT_EQ(clock.charged(), once.charged());
}
