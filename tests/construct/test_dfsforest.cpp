// Depth-first-search forests: valid elimination trees with the returned height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/check.h"
#include "construct/dfsforest.h"
#include "fixtures.h"
#include "core/graph.h"

using namespace ranvik::detail;

namespace {

struct Case {
  const char* name;
  int n;
  EdgeList edges;
  int height;  // the forest's height when the walk fixes it, else -1
};

EdgeList withLoopsAndRepeats() {
  EdgeList e = pathEdges(5);
  for (auto [u, v] : pathEdges(5)) e.push_back({v, u});
  for (int v = 0; v < 5; v++) e.push_back({v, v});
  return e;
}

EdgeList twoComponentsAndIsolated() {
  EdgeList e = pathEdges(4);
  for (auto [u, v] : cycleEdges(5)) e.push_back({u + 4, v + 4});
  return e;  // vertices 9 and 10 are isolated
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"empty graph", 0, {}, 0},
      {"one vertex", 1, {}, 1},
      {"isolated vertices", 4, {}, 1},
      {"path from an end", 30, pathEdges(30), 30},
      {"star from its centre", 11, starEdges(10), 2},
      {"clique", 7, cliqueEdges(7), 7},
      {"cycle", 9, cycleEdges(9), 9},
      {"self-loops and repeated edges", 5, withLoopsAndRepeats(), 5},
      {"two components and isolated vertices", 11, twoComponentsAndIsolated(), 5},
      {"grid", 48, gridEdges(6, 8), -1},
      {"complete bipartite", 9, completeBipartiteEdges(3, 6), -1},
      {"random sparse", 200, randomEdges(200, 300, 7), -1},
      {"random dense", 60, randomEdges(60, 1200, 8), -1},
  };
  return table;
}

// The parent table in the checker's form (0-based, -1 for a root).
std::vector<int> zeroBased(const std::vector<int>& parent) {
  std::vector<int> p(parent.size());
  for (size_t v = 0; v < parent.size(); v++) p[v] = parent[v] - 1;
  return p;
}

// Checks the forest of g: an elimination tree whose height is the returned one,
// and whose every link is an edge of the graph, as a search forest's links are.
void expectDfsForest(const Graph& g, const std::vector<int>& parent, int height, const std::string& name) {
  CheckResult r = checkForest(g, zeroBased(parent));
  ASSERT_TRUE(r.valid) << name << ": " << r.violation;
  EXPECT_EQ(r.height, height) << name;
  for (int v = 0; v < g.n; v++)
    if (parent[v] != 0) {
      EXPECT_TRUE(areNeighbours(v, parent[v] - 1, g)) << name << ": link " << v + 1;
    }
}

TEST(DfsForest, ValidEliminationTreeWithItsHeight) {
  DfsForestWork work;  // shared by all cases: sizes go up and down
  for (const Case& c : cases()) {
    Graph g = makeGraph(c.n, c.edges);
    std::vector<int> parent(static_cast<size_t>(c.n), -7);
    const int h = dfsForest(g, parent.data(), work);
    expectDfsForest(g, parent, h, c.name);
    if (c.height >= 0) {
      EXPECT_EQ(h, c.height) << c.name;
    }
  }
}

TEST(DfsForest, RootsAreTheFirstVertexOfEachComponent) {
  Graph g = makeGraph(11, twoComponentsAndIsolated());
  DfsForestWork work;
  std::vector<int> parent(11);
  dfsForest(g, parent.data(), work);
  std::vector<int> roots;
  for (int v = 0; v < 11; v++)
    if (parent[v] == 0) roots.push_back(v);
  EXPECT_EQ(roots, (std::vector<int>{0, 4, 9, 10}));
}

// A path numbered from its middle outwards: the walk goes one way, comes back
// up the whole branch and goes down the other; a depth of many thousands needs no
// recursion.
TEST(DfsForest, LongPathFromItsMiddle) {
  const int n = 200001, mid = n / 2;
  EdgeList e;
  for (int i = 0; i + 1 < n; i++) {
    auto label = [&](int x) { return x >= mid ? x - mid : n - 1 - x; };  // mid gets 0
    e.push_back({label(i), label(i + 1)});
  }
  Graph g = makeGraph(n, e, false);
  DfsForestWork work;
  std::vector<int> parent(static_cast<size_t>(n));
  const int h = dfsForest(g, parent.data(), work);
  expectDfsForest(g, parent, h, "long path");
  EXPECT_GE(h, mid + 1);
}

}  // namespace
