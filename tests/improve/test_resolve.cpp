// The subtree re-solve: valid trees, never higher.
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

namespace {

constexpr int64_t kFar = INT64_MAX / 2;


}  // namespace

TEST(Resolve, KeepsTreesValidAndNeverHigher) {
  // Start from a chain of all vertices (valid, as high as possible) and from
  // depth-first trees; the re-solve must give valid trees no higher, and on a
  // graph that fits one subtree, the optimum.
  std::mt19937 gen(3);
  for (int rep = 0; rep < 20; rep++) {
    const int n = 20 + rep * 5;
    const EdgeList e = randomDensityEdges(n, 3.0 / n, gen);
    Graph g = makeGraph(n, e, false);
    std::vector<int> parent(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) parent[v] = v;  // 1-based: v - 1 + 1, the chain 0 <- 1 <- 2 ...
    std::vector<int> zero(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) zero[v] = parent[v] - 1;
    int before = -1;
    ASSERT_EQ(validateParents(g, zero, before), "");
    ExactSolver solver(1 << 20);
    ResolveState st;
    const int after = resolveSubtrees(g, solver, st, parent, 16, kFar / 4, kFar);
    for (int v = 0; v < n; v++) zero[v] = parent[v] - 1;
    int h = -1;
    ASSERT_EQ(validateParents(g, zero, h), "") << "n=" << n;
    EXPECT_EQ(h, after);
    EXPECT_LE(after, before);
    EXPECT_LT(after, n);
  }
  // Whole graph within the size limit: the optimum.
  for (int rep = 0; rep < 10; rep++) {
    const int n = 12;
    const EdgeList e = randomDensityEdges(n, 0.3, gen);
    Graph g = makeGraph(n, e, false);
    std::vector<int> parent(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) parent[v] = v;
    ExactSolver solver(1 << 20);
    ResolveState st;
    EXPECT_EQ(resolveSubtrees(g, solver, st, parent, 64, kFar / 4, kFar), bruteForceDepth(n, e));
  }
}

TEST(Resolve, TopWindowsKeepTreesValidAndNeverHigher) {
  // Subtrees too large to be solved whole get top windows, whose hanging
  // subtrees come back below the deepest vertex of their attachment set.
  // Starting trees: the chain of all vertices and depth-first forests (deep,
  // with many hanging subtrees), on sparse, denser and disconnected graphs.
  struct Case {
    int n;
    double density;
    int maxSize, maxWindow;
  };
  const std::vector<Case> cases = {{30, 0.08, 6, 16}, {40, 0.12, 4, 18}, {60, 0.05, 8, 20}, {50, 0.2, 6, 14},
                                   {45, 0.03, 4, 12}};
  std::mt19937 gen(11);
  for (const Case& c : cases)
    for (int rep = 0; rep < 4; rep++) {
      const EdgeList e = randomDensityEdges(c.n, c.density, gen);
      Graph g = makeGraph(c.n, e, false);
      for (int start = 0; start < 2; start++) {
        std::vector<int> parent(static_cast<size_t>(c.n));
        if (start == 0) {
          for (int v = 0; v < c.n; v++) parent[v] = v;  // the chain 0 <- 1 <- 2 ...
        } else {
          DfsForestWork work;
          dfsForest(g, parent.data(), work);
        }
        std::vector<int> zero(static_cast<size_t>(c.n));
        for (int v = 0; v < c.n; v++) zero[v] = parent[v] - 1;
        int before = -1;
        ASSERT_EQ(validateParents(g, zero, before), "");
        ExactSolver solver(1 << 20);
        ResolveState st;
        const int after = resolveSubtrees(g, solver, st, parent, c.maxSize, kFar / 4, kFar, c.maxWindow);
        for (int v = 0; v < c.n; v++) zero[v] = parent[v] - 1;
        int h = -1;
        ASSERT_EQ(validateParents(g, zero, h), "") << "n=" << c.n << " start=" << start;
        EXPECT_EQ(h, after);
        EXPECT_LE(after, before);
      }
    }
  // A path of 63 vertices as a chain: subtrees of at most 4 vertices alone only
  // lower its bottom, top windows bring it much lower.
  const int n = 63;
  Graph g = makeGraph(n, pathEdges(n), false);
  std::vector<int> chain(static_cast<size_t>(n)), parent;
  for (int v = 0; v < n; v++) chain[v] = v;
  ExactSolver solver(1 << 20);
  ResolveState st;
  parent = chain;
  const int alone = resolveSubtrees(g, solver, st, parent, 4, kFar / 4, kFar);
  ResolveState st2;
  parent = chain;
  const int windows = resolveSubtrees(g, solver, st2, parent, 4, kFar / 4, kFar, 24);
  EXPECT_GE(alone, n - 2);
  EXPECT_LE(windows, 20);
  // Calls on the same state: once a branch has nothing left to try, the window
  // limit grows, until the path gets its optimum, ceil(log2(n + 1)).
  ResolveState st3;
  parent = chain;
  int h = n;
  for (int call = 0; call < 40 && h > 6; call++) h = resolveSubtrees(g, solver, st3, parent, 4, kFar / 4, kFar, 8);
  EXPECT_EQ(h, 6);
}
