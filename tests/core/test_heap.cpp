// Indexed binary heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "core/heap.h"

using namespace ranvik::detail;

namespace {

// Keys owned by the test; the heap reads them through ctx.
struct Keys {
  std::vector<int> k;
};

int smallerFirst(const void* ctx, int a, int b) {
  const auto& k = static_cast<const Keys*>(ctx)->k;
  return k[a] < k[b];
}
int largerFirst(const void* ctx, int a, int b) {
  const auto& k = static_cast<const Keys*>(ctx)->k;
  return k[a] > k[b];
}
// Non-strict: equal keys compare non-zero both ways.
int smallerOrEqualFirst(const void* ctx, int a, int b) {
  const auto& k = static_cast<const Keys*>(ctx)->k;
  return k[a] <= k[b];
}

// Heap order (ties allowed either way when compare says so both ways) and ind[val[i]] == i.
void expectHeap(const Heap& h, const std::set<int>& members) {
  ASSERT_EQ(h.n, static_cast<int>(members.size()));
  std::set<int> seen;
  for (int i = 0; i < h.n; i++) {
    int v = h.val[i];
    ASSERT_EQ(h.ind[v], i) << "position index of vertex " << v;
    seen.insert(v);
    if (i > 0) {
      int p = h.val[(i - 1) / 2];
      bool below = !h.compare(h.ctx, v, p) || h.compare(h.ctx, p, v);
      ASSERT_TRUE(below) << "vertex " << v << " at " << i << " must stand above its parent " << p;
    }
  }
  EXPECT_EQ(seen, members);
  for (int v = 0; v < h.size; v++)
    if (!members.count(v)) {
      EXPECT_EQ(h.ind[v], -1) << "absent vertex " << v;
    }
}

// Fills the heap with vertices 0..n-1 of the given keys through heapJustAdd and makeHeap.
void fill(Heap& h, Keys& keys, const std::vector<int>& k, HeapCompare cmp) {
  keys.k = k;
  allocHeap(h, static_cast<int>(k.size()), cmp, &keys);
  for (int v = 0; v < static_cast<int>(k.size()); v++) heapJustAdd(v, h);
  makeHeap(h);
}

std::set<int> range(int n) {
  std::set<int> s;
  for (int v = 0; v < n; v++) s.insert(v);
  return s;
}

TEST(Heap, RandomOperationsKeepOrderAndPositions) {
  std::mt19937 gen(7);
  const int N = 60;
  Keys keys;
  keys.k.assign(N, 0);
  for (auto cmp : {smallerFirst, largerFirst, smallerOrEqualFirst}) {
    Heap h;
    allocHeap(h, N, cmp, &keys);
    std::set<int> in;
    for (int step = 0; step < 4000; step++) {
      int v = static_cast<int>(gen() % N);
      int op = static_cast<int>(gen() % 4);
      if (op == 0 && !in.count(v)) {
        keys.k[v] = static_cast<int>(gen() % 10);
        heapInsert(v, h);
        in.insert(v);
      } else if (op == 1 && in.count(v)) {
        heapRemove(v, h);
        in.erase(v);
      } else if (op == 2 && in.count(v)) {
        // Key change followed by the move the caller is expected to make.
        int old = keys.k[v];
        keys.k[v] = static_cast<int>(gen() % 10);
        bool rises = cmp == largerFirst ? keys.k[v] > old : keys.k[v] < old;
        if (rises)
          heapBubbleUp(h.ind[v], h);
        else
          heapBubbleDown(h, h.ind[v]);
      } else if (op == 3 && gen() % 50 == 0) {
        heapRemoveAll(h);
        in.clear();
      }
      expectHeap(h, in);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Heap, TopIsTheBestAfterMakeHeap) {
  std::mt19937 gen(3);
  for (int n : {0, 1, 2, 3, 7, 8, 33}) {
    std::vector<int> k(n);
    for (auto& x : k) x = static_cast<int>(gen() % 5);
    Keys keys;
    Heap h;
    fill(h, keys, k, largerFirst);
    expectHeap(h, range(n));
    if (n > 0) {
      EXPECT_EQ(keys.k[h.val[0]], *std::max_element(k.begin(), k.end()));
    }
  }
}

TEST(Heap, RemoveFromEachKindOfPosition) {
  // Min-heap val = [0:k1, 1:k5, 2:k2, 3:k6, 4:k7, 5:k3]: a valid layout built by hand.
  struct Case {
    const char* what;
    int removed;
    std::vector<int> expectVal;
  };
  const std::vector<Case> cases = {
      {"last position only shortens", 5, {0, 1, 2, 3, 4}},
      {"top: last moves up and sinks", 0, {2, 1, 5, 3, 4}},
      // Removing vertex 3 (a leaf under 1) brings vertex 5 (key 3) there; it must rise past 1.
      {"middle: moved vertex rises", 3, {0, 5, 2, 1, 4}},
  };
  for (const auto& c : cases) {
    Keys keys;
    keys.k = {1, 5, 2, 6, 7, 3};
    Heap h;
    allocHeap(h, 6, smallerFirst, &keys);
    for (int v = 0; v < 6; v++) heapJustAdd(v, h);
    heapRemove(c.removed, h);
    EXPECT_EQ(std::vector<int>(h.val, h.val + h.n), c.expectVal) << c.what;
    EXPECT_EQ(h.ind[c.removed], -1) << c.what;
    std::set<int> in = range(6);
    in.erase(c.removed);
    expectHeap(h, in);
  }
  Keys keys;
  keys.k = {4};
  Heap h;
  allocHeap(h, 1, smallerFirst, &keys);
  heapInsert(0, h);
  heapRemove(0, h);
  EXPECT_EQ(h.n, 0);
  EXPECT_EQ(h.ind[0], -1);
}

TEST(Heap, EqualChildrenLetTheLeftOneRise) {
  Keys keys;
  keys.k = {9, 1, 1};
  Heap h;
  allocHeap(h, 3, smallerFirst, &keys);
  for (int v = 0; v < 3; v++) heapJustAdd(v, h);
  heapBubbleDown(h, 0);
  EXPECT_EQ(std::vector<int>(h.val, h.val + 3), (std::vector<int>{1, 0, 2}));
}

TEST(Heap, EqualVerticesDoNotPassUnderAStrictOrder) {
  Keys keys;
  keys.k = {2, 2, 2, 2, 2};
  Heap h;
  allocHeap(h, 5, largerFirst, &keys);
  for (int v = 0; v < 5; v++) heapInsert(v, h);
  EXPECT_EQ(std::vector<int>(h.val, h.val + 5), (std::vector<int>{0, 1, 2, 3, 4}));
  heapRemove(0, h);  // vertex 4 moves to the top and stays there
  EXPECT_EQ(std::vector<int>(h.val, h.val + 4), (std::vector<int>{4, 1, 2, 3}));
}

TEST(Heap, ResetKeepsPositionsRemoveAllClearsThem) {
  Keys keys;
  Heap h;
  fill(h, keys, {3, 1, 2}, smallerFirst);
  std::vector<int> before(h.ind, h.ind + 3);
  resetHeap(h);
  EXPECT_EQ(h.n, 0);
  EXPECT_EQ(std::vector<int>(h.ind, h.ind + 3), before);

  Heap g;
  fill(g, keys, {3, 1, 2}, smallerFirst);
  heapRemoveAll(g);
  EXPECT_EQ(g.n, 0);
  EXPECT_EQ(std::vector<int>(g.ind, g.ind + 3), (std::vector<int>{-1, -1, -1}));
}

TEST(Heap, NewCompareThenMakeHeapReorders) {
  Keys keys;
  Heap h;
  fill(h, keys, {5, 0, 3, 9, 1, 7}, smallerFirst);
  EXPECT_EQ(h.val[0], 1);
  heapSetCompare(h, largerFirst);
  makeHeap(h);
  EXPECT_EQ(h.n, 6);
  EXPECT_EQ(h.val[0], 3);
  expectHeap(h, range(6));
}

// A heap of negative capacity is a caller's fault: the report names the function,
// the module and the condition.
TEST(HeapDeathTest, NegativeCapacityReported) {
  Keys keys;
  Heap h;
  EXPECT_DEATH(allocHeap(h, -1, smallerFirst, &keys), "ranvik: assertion failed in allocHeap \\(src/core/heap\\): size >= 0\n");
}

}  // namespace
