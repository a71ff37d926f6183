// Multilevel vertex separators: valid splits on every kind of graph, light
// separators where light ones exist, the bound on the sides, the stop flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "construct/bisection.h"
#include "fixtures.h"

using namespace ranvik::detail;

namespace {

// The weighted graph of an edge list (vertices 0 .. n-1, edges once each, no
// loop), every edge of weight 1, vertex weights given or 1.
WeightedGraph weighted(int n, const EdgeList& edges, const std::vector<int>& weights = {}) {
  std::vector<std::vector<int>> lists(static_cast<size_t>(n));
  for (auto [u, v] : edges) {
    if (u == v) continue;
    lists[u].push_back(v);
    lists[v].push_back(u);
  }
  for (auto& l : lists) {
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
  }
  WeightedGraph g;
  g.n = n;
  g.start.push_back(0);
  for (int v = 0; v < n; v++) {
    for (int u : lists[v]) g.adj.push_back(u);
    g.start.push_back(static_cast<int>(g.adj.size()));
    g.weight.push_back(weights.empty() ? 1 : weights[v]);
    g.totalWeight += g.weight.back();
  }
  g.edgeWeight.assign(g.adj.size(), 1);
  return g;
}

struct Split {
  int64_t weights[3] = {0, 0, 0};
  int counts[3] = {0, 0, 0};
};

// Checks that no edge joins side 0 to side 1 and that the returned weight is
// the separator's; returns the sides' weights and sizes.
Split expectSeparates(const WeightedGraph& g, const std::vector<uint8_t>& side, int64_t returned,
                      const std::string& name) {
  Split s;
  EXPECT_EQ(side.size(), static_cast<size_t>(g.n)) << name;
  for (int v = 0; v < g.n; v++) {
    EXPECT_LE(side[v], 2) << name;
    s.weights[side[v]] += g.weight[v];
    s.counts[side[v]]++;
    for (int j = g.start[v]; j < g.start[v + 1]; j++) {
      if (side[v] < 2 && side[g.adj[j]] < 2) {
        EXPECT_EQ(side[v], side[g.adj[j]]) << name << ": edge " << v;
      }
    }
  }
  EXPECT_EQ(returned, s.weights[2]) << name;
  return s;
}

TEST(FindSeparator, SeparatesEveryKindOfGraph) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int64_t maxSeparator;  // what a good split needs at most
  };
  const std::vector<Case> cases = {
      {"edge", 2, {{0, 1}}, 2},
      {"path", 301, pathEdges(301), 2},
      {"cycle", 200, cycleEdges(200), 4},
      {"star", 301, starEdges(300), 1},
      {"clique", 12, cliqueEdges(12), 12},
      {"grid 40 x 40", 1600, gridEdges(40, 40), 60},
      {"grid 3 x 700", 2100, gridEdges(3, 700), 6},
      {"random sparse", 3000, randomEdges(3000, 6000, 7), 3000},
  };
  SeparatorScratch scratch;  // shared by all cases: sizes go up and down
  for (const Case& c : cases) {
    const WeightedGraph g = weighted(c.n, c.edges);
    Rng rng;
    rng.seed(3);
    std::vector<uint8_t> side;
    const int64_t w = findSeparator(g, SeparatorOptions(), rng, scratch, side);
    const Split s = expectSeparates(g, side, w, c.name);
    EXPECT_LE(w, c.maxSeparator) << c.name;
    if (c.maxSeparator < c.n / 4) {
      // A light separator of a large graph leaves two sides within the bound.
      EXPECT_GT(s.counts[0], 0) << c.name;
      EXPECT_GT(s.counts[1], 0) << c.name;
      EXPECT_LE(s.weights[0], g.totalWeight * 6 / 10) << c.name;
      EXPECT_LE(s.weights[1], g.totalWeight * 6 / 10) << c.name;
    }
  }
}

// Weights are balanced, not counts: a path whose first ten vertices weigh as
// much as the other ninety is cut near its tenth vertex.
TEST(FindSeparator, BalancesWeights) {
  std::vector<int> weights(100, 1);
  for (int v = 0; v < 10; v++) weights[v] = 9;
  const WeightedGraph g = weighted(100, pathEdges(100), weights);
  SeparatorScratch scratch;
  Rng rng;
  std::vector<uint8_t> side;
  const int64_t w = findSeparator(g, SeparatorOptions(), rng, scratch, side);
  const Split s = expectSeparates(g, side, w, "weighted path");
  EXPECT_LE(w, 9);
  EXPECT_LE(std::max(s.weights[0], s.weights[1]), g.totalWeight * 6 / 10);
}

TEST(FindSeparator, SameSeedSameSplit) {
  const WeightedGraph g = weighted(2500, gridEdges(50, 50));
  SeparatorScratch a, b;
  std::vector<uint8_t> first, second;
  Rng r1, r2;
  r1.seed(11);
  r2.seed(11);
  SeparatorOptions o;
  o.tries = 2;
  findSeparator(g, o, r1, a, first);
  findSeparator(g, o, r2, b, second);
  EXPECT_EQ(first, second);
}

TEST(FindSeparator, StopFlagEndsTheCall) {
  const WeightedGraph g = weighted(40000, gridEdges(200, 200));
  std::atomic<int> stop{1};
  SeparatorOptions o;
  o.stop = &stop;
  SeparatorScratch scratch;
  Rng rng;
  std::vector<uint8_t> side;
  findSeparator(g, o, rng, scratch, side);
  EXPECT_EQ(side.size(), static_cast<size_t>(g.n));
}

}  // namespace
