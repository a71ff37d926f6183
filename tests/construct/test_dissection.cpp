// The nested dissection method: its trees are valid elimination trees, its first
// tree is METIS's default ordering's, and its calls vary with the seed.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "construct/dissection.h"
#include "construct/workspace.h"
#include "fixtures.h"
#include "run/search.h"

using namespace ranvik::detail;

namespace {

std::vector<int> parentsOfRun(Search& s, int call, int& height) {
  std::vector<int> scratch(static_cast<size_t>(s.g.n));
  DissectionContext c = s.dissectionContext();
  Node* root = dissectionRun(c, call, scratch);
  EXPECT_NE(root, nullptr) << call;
  std::vector<int> parent = parentsOf(s.work.theNodes);
  EXPECT_EQ(validateParents(s.g, parent, height), "") << call;
  return parent;
}

}  // namespace

TEST(Dissection, TreesOfEveryCallAreValidAndVary) {
  if (!dissectionAvailable()) GTEST_SKIP() << "built without METIS";
  // A grid with a few hubs joined to many of its vertices: the hub calls put them on top.
  EdgeList edges = gridEdges(30, 30);
  const int n = 903;
  for (int h = 900; h < n; h++)
    for (int v = h - 900; v < 900; v += 7) edges.emplace_back(h, v);
  Graph g = makeGraph(n, edges);
  EXPECT_EQ(hubVertices(g), (std::vector<int>{900, 901, 902}));
  Settings cfg;
  Search s(g, cfg);
  allocAndInitializeDecomposition(s);
  std::set<std::vector<int>> trees;
  for (int call = 0; call < 6; call++) {
    int h = 0;
    trees.insert(parentsOfRun(s, call, h));
    EXPECT_LT(h, 200) << call;  // far below n: a dissection, not a path
  }
  EXPECT_GE(trees.size(), 4u);
  // The later calls draw their seeds from the search's stream: the same seed
  // gives the same trees, another seed others; call 0 is METIS's default
  // ordering whatever the seed.
  auto treesOf = [&](uint64_t seed) {
    Settings own;
    own.budget.seed = seed;
    Search t(g, own);
    allocAndInitializeDecomposition(t);
    std::vector<std::vector<int>> out;
    for (int call = 0; call < 3; call++) {
      int h = 0;
      out.push_back(parentsOfRun(t, call, h));
    }
    return out;
  };
  const auto a = treesOf(1), b = treesOf(1), c = treesOf(2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[0], c[0]);
  EXPECT_TRUE(a[1] != c[1] || a[2] != c[2]);
}
