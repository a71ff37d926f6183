// The bottom-up decision of "depth at most k?" against a brute-force tree depth.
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
  depth = rootFirstDepth(g);
  ASSERT_NE(depth, -1) << "the root-first search did not complete";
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
