// Connected components of vertex subsets, and the greedy method's removal-driven check.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/components.h"
#include "fixtures.h"

using namespace ranvik::detail;

namespace {

struct Fixture {
  Graph g;
  Components cc;
  explicit Fixture(int n, const EdgeList& e) : g(makeGraph(n, e)) { allocSearchConnectedComponents(cc, g); }
};

// A heap holding exactly the given vertices (membership is ind != -1).
void fillHeap(Heap& h, int n, const std::vector<int>& vertices) {
  allocHeap(h, n, [](const void*, int, int) { return 0; }, nullptr);
  for (int v : vertices) heapJustAdd(v, h);
}

}  // namespace

TEST(Components, SetAndSortedListGiveTheSameLabels) {
  // Two triangles 0-1-2 and 4-5-6, an edge 7-8, vertex 3 alone; search all but 9.
  Fixture f(10, {{0, 1}, {1, 2}, {2, 0}, {4, 5}, {5, 6}, {6, 4}, {7, 8}, {3, 9}});
  std::vector<int> list = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  Set s = allocSet(10);
  makeSet(list.data(), 9, s);
  for (const uint32_t* membership : {static_cast<const uint32_t*>(s), static_cast<const uint32_t*>(nullptr)}) {
    ASSERT_EQ(searchConnectedComponents(f.cc, membership, list.data(), 9, f.g), 4);
    EXPECT_EQ(std::vector<int>(f.cc.iComp.begin(), f.cc.iComp.begin() + 9),
              (std::vector<int>{0, 0, 0, 1, 2, 2, 2, 3, 3}));  // 3 is cut off from 9
    EXPECT_EQ(std::vector<int>(f.cc.compSizes.begin(), f.cc.compSizes.begin() + 4), (std::vector<int>{3, 1, 3, 2}));
  }
  freeSet(s);
  EXPECT_EQ(searchConnectedComponents(f.cc, nullptr, list.data(), 0, f.g), 0);
}

TEST(Components, SortByComponentIsStable) {
  Fixture f(6, {{1, 2}, {4, 5}});
  std::vector<int> list = {5, 1, 4, 2};
  std::vector<int> sorted = {1, 2, 4, 5};
  // Labels: {1, 2} -> 0 and {4, 5} -> 1, so the list reads 1, 0, 1, 0.
  ASSERT_EQ(searchConnectedComponents(f.cc, nullptr, sorted.data(), 4, f.g), 2);
  int sizes[2];
  sortListByComponent(f.cc, list.data(), 4, 2, sizes);
  EXPECT_EQ(list, (std::vector<int>{1, 2, 5, 4}));
  EXPECT_EQ(sizes[0], 2);
  EXPECT_EQ(sizes[1], 2);
}

TEST(Components, GreedySearchAfterARemoval) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int removed;
    std::vector<int> heap;  // the vertices still to place
    int expected;
  };
  const std::vector<Case> cases = {
      {"no neighbour left", 3, {{0, 1}}, 2, {0, 1}, 0},
      {"one neighbour left", 4, {{0, 1}, {1, 2}, {2, 3}}, 0, {1, 2, 3}, 1},
      {"neighbours joined below", 5, {{0, 1}, {0, 2}, {1, 3}, {3, 2}, {3, 4}}, 0, {1, 2, 3, 4}, 1},
      {"star centre", 4, {{0, 1}, {0, 2}, {0, 3}}, 0, {1, 2, 3}, 3},
      {"two paths", 6, {{0, 1}, {1, 2}, {0, 3}, {3, 4}, {4, 5}}, 0, {1, 2, 3, 4, 5}, 2},
      // 5 was already cut off (its only neighbour left earlier): it still gets a label.
      {"vertex cut off before", 6, {{0, 1}, {0, 2}, {1, 3}, {2, 4}}, 0, {1, 2, 3, 4, 5}, 3},
  };
  for (const Case& c : cases) {
    Fixture f(c.n, c.edges);
    Heap h;
    fillHeap(h, c.n, c.heap);
    int k = searchConnectedComponentsGreedy(f.cc, h, f.g, c.removed);
    EXPECT_EQ(k, c.expected) << c.name;
    if (k >= 2) {
      int total = 0;
      for (int i = 0; i < k; i++) total += f.cc.compSizes[i];
      EXPECT_EQ(total, static_cast<int>(c.heap.size())) << c.name;
      for (int v : c.heap) EXPECT_TRUE(f.cc.iComp[v] >= 0 && f.cc.iComp[v] < k) << c.name << " vertex " << v;
    }
  }
}

namespace {

// A 1-based parent table (0 for a root) as the 0-based one validateParents reads.
std::vector<int> zeroBased(const std::vector<int>& parent) {
  std::vector<int> p(parent.size());
  for (size_t v = 0; v < parent.size(); v++) p[v] = parent[v] - 1;
  return p;
}

}  // namespace

// The tiny components (at most three vertices) are found, solved optimally and
// set apart; the rest keeps its vertices in order with their neighbour entries
// (repeats and loops too), and the trees go both ways between graph and rest.
TEST(TinyComponents, SetApartSolvedAndLifted) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int tinyCount, height;
  };
  // Tiny components among the vertices of larger ones: a triangle with a
  // repeated edge (1, 4, 8), a path of three whose middle is its last vertex
  // (0 - 9 - 5), an edge with a loop (3, 7) and an isolated vertex with a loop
  // (10), around a path of four (2, 6, 11, 12) and a star (13 .. 16).
  const EdgeList mixed = {{1, 4}, {4, 8}, {8, 1}, {4, 1}, {0, 9}, {5, 9}, {3, 7}, {7, 7}, {10, 10},
                          {2, 6}, {6, 11}, {11, 12}, {13, 14}, {13, 15}, {16, 13}};
  const std::vector<Case> cases = {
      {"isolated vertices", 5, {}, 5, 1},
      {"edges and a path of three", 7, {{0, 1}, {2, 3}, {6, 4}, {4, 5}}, 7, 2},
      {"a triangle", 3, cycleEdges(3), 3, 3},
      {"a path of four", 4, pathEdges(4), 0, 0},
      {"a star of three leaves", 4, starEdges(3), 0, 0},
      {"mixed", 17, mixed, 9, 3},
      {"empty", 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph g = makeGraph(c.n, c.edges);
    const TinyComponents t = findTinyComponents(g);
    EXPECT_EQ(t.tinyCount, c.tinyCount);
    EXPECT_EQ(t.height, c.height);
    const int k = c.n - c.tinyCount;
    ASSERT_EQ(static_cast<int>(t.original.size()), k);
    EXPECT_TRUE(std::is_sorted(t.original.begin(), t.original.end()));
    for (int i = 0; i < k; i++) EXPECT_EQ(t.restOf[t.original[i]], i);
    int64_t entries = 0;
    for (int v = 0; v < c.n; v++) entries += t.restOf[v] >= 0 ? g.degree[v] : 0;
    EXPECT_EQ(t.restEntries, entries);

    Graph rest = restGraph(g, t, true, 64);
    ASSERT_EQ(rest.n, k);
    EXPECT_EQ(rest.m, entries / 2);
    for (int i = 0; i < k; i++) {
      const int v = t.original[i];
      ASSERT_EQ(rest.degree[i], g.degree[v]);
      for (int j = 0; j < g.degree[v]; j++) EXPECT_EQ(t.original[rest.neighbors[i][j]], g.neighbors[v][j]);
    }

    // Any tree of the rest (a chain of its vertices here) gives a tree of the
    // graph as high as the higher of it and the tiny components' trees.
    std::vector<int> restTree(static_cast<size_t>(k)), tree;
    for (int i = 0; i < k; i++) restTree[i] = i;  // i hangs below i - 1
    const int h = liftFromRest(g, t, restTree, tree);
    EXPECT_EQ(h, std::max(k, c.height));
    int checked = 0;
    EXPECT_EQ(validateParents(g, zeroBased(tree), checked), "");
    EXPECT_EQ(checked, h);
    for (int i = 0; i < k; i++) EXPECT_EQ(tree[t.original[i]], i == 0 ? 0 : t.original[i - 1] + 1);

    // A tree of the graph (a chain of all its vertices) restricted to the rest:
    // each vertex below its nearest ancestor there, a chain of the rest again.
    std::vector<int> chain(static_cast<size_t>(c.n)), restricted;
    for (int v = 0; v < c.n; v++) chain[v] = v;
    EXPECT_EQ(restrictToRest(t, chain, restricted), k);
    EXPECT_EQ(restricted, restTree);
    EXPECT_EQ(validateParents(rest, zeroBased(restricted), checked), "");
  }
}
