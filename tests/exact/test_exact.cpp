// The exact solver, the cheap lower bounds and the subtree re-solve against a brute-force tree depth.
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
#include "fixtures.h"
#include "improve/resolve.h"
#include "io/settings.h"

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

EdgeList randomDensityEdges(int n, double p, std::mt19937& gen) {
  EdgeList e;
  std::bernoulli_distribution coin(p);
  for (int u = 0; u < n; u++)
    for (int v = u + 1; v < n; v++)
      if (coin(gen)) e.push_back({u, v});
  return e;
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

TEST(Bounds, NeverAboveTheDepthAndExactOnFamilies) {
  std::mt19937 gen(5);
  for (int rep = 0; rep < 120; rep++) {
    const int n = 1 + rep % 12;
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
  EXPECT_EQ(degeneracyBound(makeGraph(30, gridEdges(5, 6), false)), 3);
  EXPECT_EQ(pathBound(makeGraph(31, pathEdges(31), false)), 5);
  EXPECT_EQ(pathBound(makeGraph(32, pathEdges(32), false)), 6);
  EXPECT_EQ(degeneracyBound(makeGraph(6, {{0, 1}, {0, 1}, {1, 1}, {2, 2}}, false)), 2);
}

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

namespace {

// The bottom-up decision of g's vertices verts (all when empty) at k: when it
// answers yes, its forest must be valid for the induced subgraph sub and no
// higher than k.
int bottomUpAnswer(const Graph& g, std::vector<int> verts, const Graph& sub, int k, const std::string& what,
                   int64_t memo = 1 << 24, int64_t deadline = kFar) {
  if (verts.empty()) {
    for (int v = 0; v < g.n; v++) verts.push_back(v);
  }
  BottomUpDepth solver(memo);
  solver.load(g, verts.data(), static_cast<int>(verts.size()));
  const int r = solver.decide(k, deadline);
  if (r == BottomUpDepth::Yes) {
    int h = -1;
    EXPECT_EQ(validateParents(sub, solver.parents(), h), "") << what;
    EXPECT_LE(h, k) << what;
  }
  return r;
}

// The depth of g (edges e) to compare with: the brute force up to bruteMax
// vertices, the root-first search above.
void referenceDepth(const Graph& g, const EdgeList& e, int bruteMax, int& depth) {
  if (g.n <= bruteMax) {
    depth = bruteForceDepth(g.n, e);
    return;
  }
  std::vector<int> all(static_cast<size_t>(g.n));
  for (int v = 0; v < g.n; v++) all[v] = v;
  ExactSolver solver(1 << 24);
  solver.load(g, all.data(), g.n);
  const ExactOutcome out = solver.solve(g.n + 1, kFar);
  ASSERT_TRUE(out.complete);
  depth = out.height;
}

// Yes exactly from the depth on, with valid forests.
void expectBottomUpExact(const Graph& g, int depth, const std::string& what) {
  if (depth >= 1) {
    EXPECT_EQ(bottomUpAnswer(g, {}, g, depth - 1, what), BottomUpDepth::No) << what;
  }
  EXPECT_EQ(bottomUpAnswer(g, {}, g, depth, what), BottomUpDepth::Yes) << what;
  if (g.n <= 8) {
    EXPECT_EQ(bottomUpAnswer(g, {}, g, depth + 1, what), BottomUpDepth::Yes) << what;
  }
}

}  // namespace

TEST(BottomUp, AgreesWithBruteForceOnRandomGraphs) {
  // Sparse densities give disconnected graphs too.
  std::mt19937 gen(4242);
  const double densities[] = {0.08, 0.15, 0.25, 0.4, 0.6, 0.85};
  for (int n = 1; n <= 12; n++)
    for (double p : densities)
      for (int rep = 0; rep < 5; rep++) {
        const EdgeList e = randomDensityEdges(n, p, gen);
        Graph g = makeGraph(n, e, false);
        expectBottomUpExact(g, bruteForceDepth(n, e), "n=" + std::to_string(n) + " p=" + std::to_string(p));
      }
}

TEST(BottomUp, KnownFamiliesAcrossWords) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int depth;
  };
  auto log2up = [](int x) {
    int b = 0;
    while ((1 << b) < x) b++;
    return b;
  };
  std::vector<Case> cases;
  for (int n : {1, 2, 7, 8, 63, 64, 65, 130}) cases.push_back({"path", n, pathEdges(n), log2up(n + 1)});
  for (int n : {3, 5, 16, 17, 70}) cases.push_back({"cycle", n, cycleEdges(n), 1 + log2up(n)});
  for (int leaves : {1, 5, 80}) cases.push_back({"star", leaves + 1, starEdges(leaves), 2});
  for (int n : {1, 4, 12}) cases.push_back({"clique", n, cliqueEdges(n), n});
  for (auto [a, b] : {std::pair{1, 1}, {2, 5}, {3, 3}, {4, 9}})
    cases.push_back({"bipartite", a + b, completeBipartiteEdges(a, b), std::min(a, b) + 1});
  for (auto [r, c] : {std::pair{2, 2}, {2, 6}, {3, 3}, {3, 4}})
    cases.push_back({"grid", r * c, gridEdges(r, c), bruteForceDepth(r * c, gridEdges(r, c))});
  for (const Case& c : cases) expectBottomUpExact(makeGraph(c.n, c.edges, false), c.depth, c.name + std::to_string(c.n));
}

TEST(BottomUp, InducedSubsetsRepeatedEdgesAndEmpty) {
  // Only the listed vertices count, in any order, whatever repeated edges and
  // self-loops the graph has.
  std::mt19937 gen(77);
  for (int rep = 0; rep < 40; rep++) {
    const int n = 16;
    EdgeList e = randomDensityEdges(n, 0.25, gen);
    e.push_back({3, 3});
    if (!e.empty()) e.push_back({e.front().second, e.front().first});
    Graph g = makeGraph(n, e, false);
    std::vector<int> verts(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) verts[v] = v;
    std::shuffle(verts.begin(), verts.end(), gen);
    const int count = 4 + rep % 9;
    verts.resize(static_cast<size_t>(count));
    std::vector<int> local(static_cast<size_t>(n), -1);
    for (int i = 0; i < count; i++) local[verts[i]] = i;
    EdgeList sub;
    for (auto [u, v] : e)
      if (local[u] >= 0 && local[v] >= 0 && u != v) sub.push_back({local[u], local[v]});
    Graph gs = makeGraph(count, sub, false);
    const int depth = bruteForceDepth(count, sub);
    const std::string what = "rep " + std::to_string(rep);
    EXPECT_EQ(bottomUpAnswer(g, verts, gs, depth - 1, what), BottomUpDepth::No) << what;
    EXPECT_EQ(bottomUpAnswer(g, verts, gs, depth, what), BottomUpDepth::Yes) << what;
  }
  Graph empty = makeGraph(0, {}, false);
  BottomUpDepth solver(1 << 20);
  solver.load(empty, nullptr, 0);
  EXPECT_EQ(solver.decide(0, kFar), BottomUpDepth::Yes);
  Graph one = makeGraph(1, {{0, 0}}, false);
  const int v = 0;
  solver.load(one, &v, 1);
  EXPECT_EQ(solver.decide(0, kFar), BottomUpDepth::No);
  EXPECT_EQ(solver.decide(1, kFar), BottomUpDepth::Yes);
}

TEST(BottomUp, CutShortNeverWrongAndResumed) {
  // A passed deadline or a memory too small may cut the decision short, never
  // turn it into a wrong answer; calls again with the same k go on to the answer.
  std::mt19937 gen(11);
  int resumed = 0;  // decisions that took more than one call
  for (int rep = 0; rep < 20; rep++) {
    const int n = 14 + rep / 2;
    const EdgeList e = randomDensityEdges(n, 2.5 / n, gen);
    Graph g = makeGraph(n, e, false);
    std::vector<int> all(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) all[v] = v;
    BottomUpDepth full(1 << 26);
    full.load(g, all.data(), n);
    // The least k with a yes, by the decision with all it needs.
    int depth = 1;
    while (full.decide(depth, kFar) != BottomUpDepth::Yes) depth++;
    for (int k : {depth - 1, depth}) {
      const std::string what = "n=" + std::to_string(n) + " k=" + std::to_string(k);
      const int right = k == depth ? BottomUpDepth::Yes : BottomUpDepth::No;
      const int small = bottomUpAnswer(g, {}, g, k, what, 0, kFar);
      EXPECT_TRUE(small == right || small == BottomUpDepth::Aborted) << what;
      BottomUpDepth sliced(1 << 26);
      sliced.load(g, all.data(), n);
      // Every call makes some progress before it looks at the clock.
      int r = BottomUpDepth::Aborted;
      for (int calls = 0; r == BottomUpDepth::Aborted; calls++) {
        r = sliced.decide(k, 0);
        if (calls == 1) resumed++;
      }
      EXPECT_EQ(r, right) << what;
      if (r == BottomUpDepth::Yes) {
        int h = -1;
        EXPECT_EQ(validateParents(g, sliced.parents(), h), "") << what;
        EXPECT_LE(h, k) << what;
      }
    }
  }
  EXPECT_GT(resumed, 0);
}

TEST(BottomUp, AgreesOnLargerSparseGraphs) {
  // Graphs past the brute force's reach build lists of thousands of pieces per
  // root, whose candidate sets span many words, fill borders to the limit and
  // leave neighbours of the root out of every candidate: compared with the
  // brute force up to 18 vertices, with the root-first search above. Small
  // memory allowances may cut a decision short, never make it wrong.
  struct Case {
    int n;
    double degree;  // average degree
    int reps;
  };
  const Case cases[] = {{16, 2.5, 3}, {18, 3.5, 2}, {24, 2.2, 3}, {30, 2.6, 2}, {34, 2.3, 2}};
  std::mt19937 gen(2027);
  for (const Case& c : cases)
    for (int rep = 0; rep < c.reps; rep++) {
      const EdgeList e = randomDensityEdges(c.n, c.degree / (c.n - 1), gen);
      Graph g = makeGraph(c.n, e, false);
      int depth = 0;
      ASSERT_NO_FATAL_FAILURE(referenceDepth(g, e, 18, depth));
      const std::string what = "n=" + std::to_string(c.n) + " rep " + std::to_string(rep);
      expectBottomUpExact(g, depth, what);
      std::vector<int> all(static_cast<size_t>(c.n));
      for (int v = 0; v < c.n; v++) all[v] = v;
      for (int64_t memo : {int64_t{1} << 13, int64_t{1} << 15, int64_t{1} << 17}) {
        // The same solver then takes the next k, after what it gave back.
        BottomUpDepth solver(memo);
        solver.load(g, all.data(), c.n);
        const int r = solver.decide(depth - 1, kFar);
        EXPECT_TRUE(r == BottomUpDepth::No || r == BottomUpDepth::Aborted) << what << " memo " << memo;
        if (solver.decide(depth, kFar) == BottomUpDepth::Yes) {
          int h = -1;
          EXPECT_EQ(validateParents(g, solver.parents(), h), "") << what;
          EXPECT_LE(h, depth) << what;
        }
      }
    }
}

TEST(BottomUp, AgreesOnDenserGraphs) {
  // Denser graphs need k close to n / 2, where most combinations have borders
  // with no or one free place and are completed at once instead of extended:
  // compared with the brute force, and past its reach with the root-first
  // search, on both sides of the depth.
  struct Case {
    int n;
    double degree;  // average degree
    int reps;
  };
  const Case cases[] = {{13, 5.0, 4}, {15, 6.5, 3}, {16, 4.0, 3}, {20, 4.5, 2}, {24, 4.5, 2}};
  std::mt19937 gen(811);
  for (const Case& c : cases)
    for (int rep = 0; rep < c.reps; rep++) {
      const EdgeList e = randomDensityEdges(c.n, c.degree / (c.n - 1), gen);
      Graph g = makeGraph(c.n, e, false);
      int depth = 0;
      ASSERT_NO_FATAL_FAILURE(referenceDepth(g, e, 17, depth));
      expectBottomUpExact(g, depth, "n=" + std::to_string(c.n) + " rep " + std::to_string(rep));
    }
}

TEST(BottomUp, SameDepthUnderRelabelling) {
  // Components of more than 64 vertices spread their sets over several words;
  // the least k answered yes must not depend on where the vertices fall.
  std::mt19937 gen(31);
  for (int n : {70, 100}) {
    // A cycle with a few chords: one component, of a depth the decision reaches
    // within a fraction of a second.
    EdgeList e = cycleEdges(n);
    std::uniform_int_distribution<int> any(0, n - 1);
    for (int c = 0; c < 4; c++) e.push_back({any(gen), any(gen)});
    std::vector<int> perm(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) perm[v] = v;
    std::shuffle(perm.begin(), perm.end(), gen);
    EdgeList moved;
    for (auto [u, v] : e) moved.push_back({perm[u], perm[v]});
    Graph g = makeGraph(n, e, false), h = makeGraph(n, moved, false);
    int depth = 1, r = BottomUpDepth::No;
    while ((r = bottomUpAnswer(g, {}, g, depth, "n=" + std::to_string(n))) == BottomUpDepth::No) depth++;
    ASSERT_EQ(r, BottomUpDepth::Yes) << n;
    expectBottomUpExact(h, depth, "relabelled n=" + std::to_string(n));
  }
}

namespace {

// A valid elimination tree of g (1-based parents, 0 for a root): the vertices of
// top as a chain in that order, and below its last vertex a depth-first forest
// of the rest, its roots and the order of neighbours drawn from gen.
std::vector<int> chainOverDepthFirst(const Graph& g, const std::vector<int>& top, std::mt19937& gen) {
  const int n = g.n;
  std::vector<int> parent(static_cast<size_t>(n), -1);
  std::vector<char> seen(static_cast<size_t>(n), 0);
  int last = 0;
  for (int v : top) {
    parent[v] = last;
    last = v + 1;
    seen[v] = 1;
  }
  std::vector<int> order(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) order[v] = v;
  std::shuffle(order.begin(), order.end(), gen);
  std::vector<int> stack;
  for (int r : order) {
    if (seen[r]) continue;
    seen[r] = 1;
    parent[r] = last;
    stack.push_back(r);
    while (!stack.empty()) {
      const int x = stack.back();
      int next = -1;
      for (const int* p = g.neighbors[x]; *p != -1 && next < 0; p++)
        if (!seen[*p]) next = *p;
      if (next < 0) {
        stack.pop_back();
        continue;
      }
      seen[next] = 1;
      parent[next] = x + 1;
      stack.push_back(next);
    }
  }
  return parent;
}

// Tree depth of g minus the vertices in removed, by brute force.
int depthWithout(int n, const EdgeList& e, const std::vector<char>& removed) {
  std::vector<int> index(static_cast<size_t>(n), -1);
  int m = 0;
  for (int v = 0; v < n; v++)
    if (!removed[v]) index[v] = m++;
  EdgeList sub;
  for (auto [u, v] : e)
    if (index[u] >= 0 && index[v] >= 0) sub.push_back({index[u], index[v]});
  return m == 0 ? 0 : bruteForceDepth(m, sub);
}

// Runs the search on parent to its end (after a first call cut short at once)
// and checks it against the brute-force answer: a lower tree exists by the rule
// exactly when, for some prefix of t of the tree's single-vertex top levels with
// t <= h - 2, the rest has depth at most h - 1 - t.
// Returns whether it found a lower tree.
bool expectTopChainAgrees(const Graph& g, const EdgeList& e, const std::vector<int>& parent, const std::string& what) {
  const int n = g.n;
  std::vector<int> zero(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) zero[v] = parent[v] - 1;
  int h = 0;
  EXPECT_EQ(validateParents(g, zero, h), "") << what;
  std::vector<int> depth(static_cast<size_t>(n)), perLevel(static_cast<size_t>(n) + 2, 0), atLevel(perLevel);
  for (int v = 0; v < n; v++) {
    int d = 0;
    for (int x = v; x >= 0; x = zero[x]) d++;
    depth[v] = d;
    perLevel[d]++;
    atLevel[d] = v;
  }
  bool expectYes = false;
  std::vector<char> removed(static_cast<size_t>(n), 0);
  for (int t = 1; t <= h - 2 && perLevel[t] == 1 && !expectYes; t++) {
    removed[atLevel[t]] = 1;
    expectYes = depthWithout(n, e, removed) <= h - 1 - t;
  }
  TopChainSearch search(1 << 20);
  search.start(g, parent);
  int r = search.step(0);
  if (r == TopChainSearch::Aborted) r = search.step(kFar);
  EXPECT_NE(r, TopChainSearch::Aborted) << what;
  EXPECT_EQ(r == TopChainSearch::Yes, expectYes) << what << " h=" << h;
  if (r != TopChainSearch::Yes) return false;
  int lower = -1;
  EXPECT_EQ(validateParents(g, search.tree(), lower), "") << what;
  EXPECT_EQ(lower, search.height()) << what;
  EXPECT_LT(lower, h) << what;
  EXPECT_GE(lower, bruteForceDepth(n, e)) << what;
  EXPECT_EQ(search.step(kFar), TopChainSearch::No) << what;
  return true;
}

}  // namespace

TEST(TopChain, AgreesWithBruteForceOnRandomTrees) {
  std::mt19937 gen(77);
  const double densities[] = {0.15, 0.3, 0.5, 0.8};
  int found = 0, cases = 0;
  for (int n = 2; n <= 13; n++)
    for (double p : densities)
      for (int rep = 0; rep < 4; rep++) {
        const EdgeList e = randomDensityEdges(n, p, gen);
        Graph g = makeGraph(n, e, false);
        std::vector<int> perm(static_cast<size_t>(n));
        for (int v = 0; v < n; v++) perm[v] = v;
        std::shuffle(perm.begin(), perm.end(), gen);
        perm.resize(static_cast<size_t>(std::uniform_int_distribution<int>(0, n)(gen)));
        found += expectTopChainAgrees(g, e, chainOverDepthFirst(g, perm, gen),
                                      "n=" + std::to_string(n) + " p=" + std::to_string(p) + " rep=" + std::to_string(rep));
        cases++;
      }
  // Both answers are met, so that each direction of the rule is checked.
  EXPECT_GT(found, cases / 10);
  EXPECT_LT(found, cases - cases / 10);
}

TEST(TopChain, SmallShapes) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    std::vector<int> parent;  // 1-based, 0 for a root
    bool lower;
  };
  EdgeList loops = pathEdges(7);
  loops.insert(loops.end(), {{2, 2}, {3, 4}, {4, 3}});
  const std::vector<Case> cases = {
      // The middle vertex on top, each half a chain below it: height 4, and the
      // halves have depth 2, so the prefix of the middle one gives height 3.
      {"path with its middle on top", 7, pathEdges(7), {4, 1, 2, 0, 4, 5, 6}, true},
      {"the same with self-loops and repeated edges", 7, loops, {4, 1, 2, 0, 4, 5, 6}, true},
      // Already optimal: no prefix leaves a rest low enough.
      {"optimal path tree", 7, pathEdges(7), {2, 4, 2, 0, 6, 4, 6}, false},
      {"two roots: no chain", 4, {{0, 1}, {2, 3}}, {0, 1, 0, 3}, false},
      {"edge", 2, {{0, 1}}, {0, 1}, false},
      {"single vertex", 1, {}, {0}, false},
      {"empty graph", 0, {}, {}, false},
  };
  for (const Case& c : cases) {
    Graph g = makeGraph(c.n, c.edges, false);
    TopChainSearch search(1 << 20);
    search.start(g, c.parent);
    const int r = search.step(kFar);
    EXPECT_EQ(r == TopChainSearch::Yes, c.lower) << c.name;
    if (r == TopChainSearch::Yes) {
      int h = -1;
      EXPECT_EQ(validateParents(g, search.tree(), h), "") << c.name;
      EXPECT_EQ(h, search.height()) << c.name;
      EXPECT_EQ(h, 3) << c.name;
    }
  }
}
