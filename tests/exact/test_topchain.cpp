// The top-chain search against a brute-force tree depth.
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
