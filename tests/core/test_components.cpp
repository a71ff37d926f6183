// Connected components of vertex subsets, and the greedy method's removal-driven check.
#include <gtest/gtest.h>

#include "core/components.h"
#include "fixtures.h"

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
