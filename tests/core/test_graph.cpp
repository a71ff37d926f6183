// The graph record: adjacency sets within the memory limit, the adjacency test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "core/graph.h"
#include "io/lire.h"
#include "core/utils.h"

using namespace ranvik::detail;

namespace {

// ---- record: adjacency sets and the adjacency test ----

TEST(Record, AdjacencySetsMegabytes) {
  const std::vector<std::pair<int, int64_t>> cases = {
      {0, 0}, {127, 0}, {2943, 0}, {2944, 1}, {23423, 64}, {23424, 65}, {1 << 30, int64_t(1) << 37}};
  for (auto [n, mb] : cases) EXPECT_EQ(adjacencySetsMegabytes(n), mb) << n;
}

bool allSets(const Graph& g, bool present) {
  for (Set s : g.adjSets)
    if ((s != nullptr) != present) return false;
  return true;
}

TEST(Record, SetsOnlyWithinTheMemoryLimitAndNotForGreedy) {
  EdgeList e = {{0, 1}, {1, 2}, {5, 90}};
  Graph under = lireGrapheFromString(graphText(2943, e), "g", true, 0);
  EXPECT_TRUE(allSets(under, true));
  EXPECT_EQ(under.adjSets[2][1], static_cast<uint32_t>((2943 - 1) / 32 + 1));
  EXPECT_TRUE(setContains(under.adjSets[90], 5));
  Graph over = lireGrapheFromString(graphText(2944, e), "g", true, 0);
  EXPECT_TRUE(allSets(over, false));
  EXPECT_EQ(areNeighbours(5, 90, over), 1);
  EXPECT_EQ(areNeighbours(90, 1, over), 0);
  Graph greedy = lireGrapheFromString(graphText(100, e), "g", false, 64);
  EXPECT_TRUE(allSets(greedy, false));
  // Default limit: the first size without sets, cheap as long as it has no edges.
  Graph big = lireGrapheFromString("p tdp 23424 0\n", "g", true, 64);
  EXPECT_EQ(big.n, 23424);
  EXPECT_TRUE(allSets(big, false));
}

TEST(Record, AreNeighboursAgreesWithAndWithoutSets) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const int n = 40;
    // Random multigraph with repeats and loops, plus a hub so degrees differ widely.
    EdgeList e = randomEdges(n, 90, seed);
    for (int v = 1; v < n; v += 3) e.push_back({0, v});
    std::vector<std::vector<int>> adj(n, std::vector<int>(n, 0));
    for (auto [u, v] : e) adj[u][v] = adj[v][u] = 1;
    Graph with = makeGraph(n, e, true), without = makeGraph(n, e, false);
    ASSERT_TRUE(allSets(with, true));
    ASSERT_TRUE(allSets(without, false));
    for (int u = 0; u < n; u++) {
      std::set<int> distinct(with.neighbors[u], with.neighbors[u] + with.degree[u]);
      EXPECT_EQ(setCardinality(with.adjSets[u]), distinct.size());
      for (int v = 0; v < n; v++) {
        ASSERT_EQ(areNeighbours(u, v, with), adj[u][v]) << u << " " << v;
        ASSERT_EQ(areNeighbours(u, v, without), adj[u][v]) << u << " " << v;
      }
    }
  }
}

}  // namespace
