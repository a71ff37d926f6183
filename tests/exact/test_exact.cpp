// The root-first exact search against a brute-force tree depth.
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

// Solves the whole of g and checks the forest found against g.
void expectSolvedExactly(const Graph& g, int depth, const char* what) {
  std::vector<int> all(static_cast<size_t>(g.n));
  for (int v = 0; v < g.n; v++) all[v] = v;
  ExactSolver solver(1 << 20);
  solver.load(g, all.data(), g.n);
  const ExactOutcome out = solver.solve(g.n + 1, kFar);
  ASSERT_TRUE(out.found) << what;
  EXPECT_TRUE(out.complete) << what;
  EXPECT_EQ(out.height, depth) << what;
  EXPECT_EQ(out.lowerBound, depth) << what;
  int h = -1;
  EXPECT_EQ(validateParents(g, solver.parents(), h), "") << what;
  EXPECT_EQ(h, depth) << what;
}


}  // namespace

TEST(BruteForce, KnownFamilies) {
  EXPECT_EQ(bruteForceDepth(7, pathEdges(7)), 3);
  EXPECT_EQ(bruteForceDepth(8, cycleEdges(8)), 4);
  EXPECT_EQ(bruteForceDepth(6, cliqueEdges(6)), 6);
  EXPECT_EQ(bruteForceDepth(5, {}), 1);
}

TEST(Exact, AgreesWithBruteForceOnRandomGraphs) {
  std::mt19937 gen(12345);
  const double densities[] = {0.1, 0.2, 0.35, 0.5, 0.75, 0.95};
  int cases = 0;
  for (int n = 1; n <= 12; n++)
    for (double p : densities)
      for (int rep = 0; rep < 5; rep++) {
        const EdgeList e = randomDensityEdges(n, p, gen);
        Graph g = makeGraph(n, e, false);
        const int depth = bruteForceDepth(n, e);
        expectSolvedExactly(g, depth, ("n=" + std::to_string(n) + " p=" + std::to_string(p)).c_str());
        cases++;
      }
  EXPECT_GE(cases, 300);
}

TEST(Exact, KnownFamilies) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int depth;
  };
  auto log2up = [](int x) {  // ceil(log2(x))
    int b = 0;
    while ((1 << b) < x) b++;
    return b;
  };
  std::vector<Case> cases;
  for (int n : {1, 2, 3, 7, 8, 20, 31, 32, 100}) cases.push_back({"path", n, pathEdges(n), log2up(n + 1)});
  for (int n : {3, 4, 5, 9, 16, 17, 40}) cases.push_back({"cycle", n, cycleEdges(n), 1 + log2up(n)});
  for (int leaves : {1, 5, 60}) cases.push_back({"star", leaves + 1, starEdges(leaves), 2});
  for (int n : {1, 4, 12, 30}) cases.push_back({"clique", n, cliqueEdges(n), n});
  for (auto [a, b] : {std::pair{1, 1}, {2, 5}, {3, 3}, {4, 9}, {6, 7}})
    cases.push_back({"bipartite", a + b, completeBipartiteEdges(a, b), std::min(a, b) + 1});
  for (auto [r, c] : {std::pair{2, 2}, {2, 6}, {3, 3}, {3, 4}})
    cases.push_back({"grid", r * c, gridEdges(r, c), bruteForceDepth(r * c, gridEdges(r, c))});
  for (const Case& c : cases) {
    Graph g = makeGraph(c.n, c.edges, false);
    expectSolvedExactly(g, c.depth, (std::string(c.name) + std::to_string(c.n)).c_str());
  }
}

TEST(Exact, DisconnectedRepeatedAndSelfLoops) {
  // A path of 7, a 4-clique and an isolated vertex, with repeated edges and self-loops.
  EdgeList e = pathEdges(7);
  for (auto [u, v] : cliqueEdges(4)) e.push_back({u + 7, v + 7});
  e.push_back({2, 3});
  e.push_back({3, 2});
  e.push_back({5, 5});
  e.push_back({11, 11});
  Graph g = makeGraph(12, e, false);
  expectSolvedExactly(g, 4, "mixed");
  Graph empty = makeGraph(0, {}, false);
  ExactSolver solver(1 << 20);
  solver.load(empty, nullptr, 0);
  const ExactOutcome out = solver.solve(1, kFar);
  EXPECT_TRUE(out.found);
  EXPECT_EQ(out.height, 0);
  EXPECT_EQ(out.lowerBound, 0);
}

TEST(Exact, InducedSubsetInAnyOrder) {
  // The solver sees only the loaded vertices, whatever their order.
  std::mt19937 gen(99);
  for (int rep = 0; rep < 40; rep++) {
    const int n = 16;
    const EdgeList e = randomDensityEdges(n, 0.3, gen);
    Graph g = makeGraph(n, e, false);
    std::vector<int> verts(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) verts[v] = v;
    std::shuffle(verts.begin(), verts.end(), gen);
    const int count = 5 + rep % 8;
    verts.resize(static_cast<size_t>(count));
    std::vector<int> local(static_cast<size_t>(n), -1);
    for (int i = 0; i < count; i++) local[verts[i]] = i;
    EdgeList sub;
    for (auto [u, v] : e)
      if (local[u] >= 0 && local[v] >= 0) sub.push_back({local[u], local[v]});
    const int depth = bruteForceDepth(count, sub);
    ExactSolver solver(1 << 20);
    solver.load(g, verts.data(), count);
    const ExactOutcome out = solver.solve(count + 1, kFar);
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.height, depth);
    Graph gs = makeGraph(count, sub, false);
    int h = -1;
    EXPECT_EQ(validateParents(gs, solver.parents(), h), "");
    EXPECT_EQ(h, depth);
  }
}

TEST(Exact, UpperBoundAndCutShortRuns) {
  std::mt19937 gen(7);
  for (int rep = 0; rep < 30; rep++) {
    const int n = 10 + rep % 3;
    const EdgeList e = randomDensityEdges(n, 0.3, gen);
    Graph g = makeGraph(n, e, false);
    const int depth = bruteForceDepth(n, e);
    std::vector<int> all(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) all[v] = v;
    ExactSolver solver(1 << 20);
    solver.load(g, all.data(), n);
    // Nothing below the optimum: the search ends with the bound at the optimum.
    ExactOutcome out = solver.solve(depth, kFar);
    EXPECT_FALSE(out.found);
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(out.lowerBound, depth);
    // A run whose deadline has passed proves nothing wrong and finds no wrong tree.
    solver.load(g, all.data(), n);
    out = solver.solve(n + 1, 0);
    EXPECT_LE(out.lowerBound, depth);
    if (out.found) {
      int h = -1;
      EXPECT_EQ(validateParents(g, solver.parents(), h), "");
      EXPECT_EQ(h, out.height);
    }
    // Resumed with time, it completes.
    out = solver.solve(n + 1, kFar);
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.height, depth);
  }
}

TEST(Exact, TinyMemoStillExact) {
  // A table far too small for the search: emptied again and again, the answers hold.
  Graph g = makeGraph(18, gridEdges(3, 6), false);
  std::vector<int> all(18);
  for (int v = 0; v < 18; v++) all[v] = v;
  ExactSolver small(0), big(8 << 20);
  small.load(g, all.data(), 18);
  big.load(g, all.data(), 18);
  const ExactOutcome a = small.solve(19, kFar), b = big.solve(19, kFar);
  ASSERT_TRUE(a.found && b.found);
  EXPECT_EQ(a.height, b.height);
  int h = -1;
  EXPECT_EQ(validateParents(g, small.parents(), h), "");
  EXPECT_EQ(h, a.height);
}


TEST(Exact, RootAndSeparatorBranchingAgree) {
  // Branching on roots only, on minimal separators whenever there are few, and
  // limits so low that sets switch between both ways: the same exact depth.
  std::mt19937 gen(2024);
  for (int rep = 0; rep < 60; rep++) {
    const int n = 6 + rep % 7;
    const EdgeList e = randomDensityEdges(n, 0.15 + 0.1 * (rep % 6), gen);
    Graph g = makeGraph(n, e, false);
    const int depth = bruteForceDepth(n, e);
    std::vector<int> all(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) all[v] = v;
    // Limits: roots only, a switch between both, separators always (a set of
    // at most 12 vertices has fewer than 2^12 of them), and sparse sets on
    // roots or on separators while very few.
    constexpr int all12 = 1 << 12;
    for (auto [limit, perVertex] : {std::pair{0, 0}, {3, all12}, {all12, all12}, {all12, 0}, {all12, 1}}) {
      ExactSolver solver(1 << 20);
      solver.setSeparatorLimit(limit);
      solver.setSparseSeparatorsPerVertex(perVertex);
      solver.load(g, all.data(), n);
      const ExactOutcome out = solver.solve(n + 1, kFar);
      ASSERT_TRUE(out.found) << "limit " << limit;
      EXPECT_EQ(out.height, depth) << "limit " << limit << " n=" << n;
      EXPECT_EQ(out.lowerBound, depth) << "limit " << limit;
      int h = -1;
      EXPECT_EQ(validateParents(g, solver.parents(), h), "");
      EXPECT_EQ(h, depth);
    }
  }
}

TEST(Exact, RanksDescentAndKnownBoundsKeepItExact) {
  // Root ranks in any order, k falling from the upper bound, a lower bound given
  // from outside (any value up to the depth), a first call cut short: the same
  // exact depth and a valid forest of it.
  std::mt19937 gen(99);
  for (int rep = 0; rep < 80; rep++) {
    const int n = 5 + rep % 8;
    const EdgeList e = randomDensityEdges(n, 0.1 + 0.12 * (rep % 7), gen);
    Graph g = makeGraph(n, e, false);
    const int depth = bruteForceDepth(n, e);
    std::vector<int> all(static_cast<size_t>(n)), rank(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) {
      all[v] = v;
      rank[v] = static_cast<int>(gen() % 4);
    }
    const std::string what = "rep " + std::to_string(rep) + " n=" + std::to_string(n);
    ExactSolver solver(1 << 20);
    solver.setFromUpper(rep % 2 == 0);
    solver.load(g, all.data(), n);
    if (rep % 3 != 0) solver.setRootRanks(rank);
    solver.raiseLowerBound(1 + static_cast<int>(gen() % static_cast<unsigned>(depth)));
    ExactOutcome out = solver.solve(n + 1, 0);
    EXPECT_LE(out.lowerBound, depth) << what;
    out = solver.solve(n + 1, kFar);
    ASSERT_TRUE(out.found) << what;
    EXPECT_TRUE(out.complete) << what;
    EXPECT_EQ(out.height, depth) << what;
    EXPECT_EQ(out.lowerBound, depth) << what;
    int h = -1;
    EXPECT_EQ(validateParents(g, solver.parents(), h), "") << what;
    EXPECT_EQ(h, depth) << what;
    // With the optimum as upper bound and as the bound given: nothing to find.
    solver.load(g, all.data(), n);
    solver.raiseLowerBound(depth);
    out = solver.solve(depth, kFar);
    EXPECT_FALSE(out.found) << what;
    EXPECT_TRUE(out.complete) << what;
  }
}
