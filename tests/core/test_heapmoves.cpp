// The heap moves shared by every heap: the same results as moves that swap entry
// by entry, for the kinds of order the library's heaps use, with the positions noted.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/heapmoves.h"

using namespace ranvik::detail;

namespace {

enum class Order {
  strict,     // <
  nonStrict,  // <=
  // key 0 first, ties among them answering true; the others by <, ties false
  // (the separator's order of C)
  mixed,
};

// Entries are vertices 0 .. n-1 with keys; pos is each vertex's position.
struct Slots {
  std::vector<int>& val;
  std::vector<int>& pos;
  const std::vector<int>& key;
  Order order;
  int get(int i) const { return val[i]; }
  void put(int i, int v) const {
    val[i] = v;
    pos[v] = i;
  }
  bool less(int a, int b) const {
    const int x = key[a], y = key[b];
    if (order == Order::strict) return x < y;
    if (order == Order::nonStrict) return x <= y;
    if (x == 0) return true;
    return y != 0 && x < y;
  }
};

// The swap-by-swap moves, comparing the moving entry with each child in turn, as the reference.
void swapUp(const Slots& s, int i) {
  while (i > 0) {
    const int p = (i - 1) / 2;
    if (!s.less(s.val[i], s.val[p])) return;
    std::swap(s.val[i], s.val[p]);
    i = p;
  }
}

void swapDown(const Slots& s, int n, int i) {
  for (;;) {
    const int l = 2 * i + 1;
    if (l >= n) return;
    int best = s.less(s.val[l], s.val[i]) ? l : i;
    if (l + 1 < n && s.less(s.val[l + 1], s.val[best])) best = l + 1;
    if (best == i) return;
    std::swap(s.val[i], s.val[best]);
    i = best;
  }
}

void expectPositions(const std::vector<int>& val, const std::vector<int>& pos) {
  for (size_t i = 0; i < val.size(); i++) ASSERT_EQ(pos[val[i]], static_cast<int>(i)) << "position of " << val[i];
}

TEST(HeapMoves, SameAsSwappingEntryByEntry) {
  std::mt19937 gen(5);
  for (Order order : {Order::strict, Order::nonStrict, Order::mixed})
    for (int n : {1, 2, 3, 8, 33, 200}) {
      SCOPED_TRACE("order " + std::to_string(static_cast<int>(order)) + ", n " + std::to_string(n));
      std::vector<int> key(static_cast<size_t>(n));
      for (int& k : key) k = static_cast<int>(gen() % 5);  // many ties
      std::vector<int> val(static_cast<size_t>(n)), pos(static_cast<size_t>(n)), ref, refPos(static_cast<size_t>(n));
      for (int i = 0; i < n; i++) {
        val[i] = (i * 7 + 3) % n;
        pos[val[i]] = i;
      }
      ref = val;
      const Slots moves{val, pos, key, order}, swaps{ref, refPos, key, order};
      for (int i = n / 2 - 1; i >= 0; i--) {
        siftDown(moves, n, i);
        swapDown(swaps, n, i);
      }
      ASSERT_EQ(val, ref) << "heapify";
      expectPositions(val, pos);
      // A key changes; the up move, then a down move from anywhere.
      for (int round = 0; round < 50; round++) {
        const int i = static_cast<int>(gen() % static_cast<unsigned>(n));
        key[val[i]] = static_cast<int>(gen() % 5);
        siftUp(moves, i);
        swapUp(swaps, i);
        ASSERT_EQ(val, ref) << "up move, round " << round;
        const int k = static_cast<int>(gen() % static_cast<unsigned>(n));
        siftDown(moves, n, k);
        swapDown(swaps, n, k);
        ASSERT_EQ(val, ref) << "down move, round " << round;
        expectPositions(val, pos);
      }
    }
}

}  // namespace
