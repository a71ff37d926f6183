// Indexed binary heap of vertex numbers.
#pragma once

#include <vector>

namespace ranvik::detail {

// compare(ctx, a, b) is non-zero when a must stand nearer the top than b. The keys
// live in the owner's arrays; ctx points at the owner.
using HeapCompare = int (*)(const void* ctx, int a, int b);

struct Heap {
  int size = 0;            // capacity: length of val and ind, and range of vertex numbers
  int n = 0;               // number of vertices in the heap
  int* val = nullptr;      // val[0 .. n-1], heap order; may point inside valStore
  int* ind = nullptr;      // position of each vertex, -1 when absent
  HeapCompare compare = nullptr;
  const void* ctx = nullptr;
  std::vector<int> valStore;
  std::vector<int> indStore;

  Heap() = default;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
};

// Sets up heap with capacity size. ind starts at -1 for every vertex (a safe
// choice; callers still reset the entries they use).
void allocHeap(Heap& heap, int size, HeapCompare compare, const void* ctx);
// Sets up a heap of capacity size whose positions go to the caller's table of
// size entries, which several such heaps may share: for records filled by
// appends and read through val only, where no position is ever read back.
void allocHeapValues(Heap& heap, int size, HeapCompare compare, const void* ctx, int* positions);
// Sets up a heap of capacity size on the caller's tables of size entries each:
// values, and positions (all set to -1). positions may be null when the caller
// keeps the positions itself and moves the heap with its own functions.
void allocHeapOn(Heap& heap, int size, HeapCompare compare, const void* ctx, int* values, int* positions);
inline void heapSetCompare(Heap& heap, HeapCompare compare) { heap.compare = compare; }
inline void resetHeap(Heap& heap) { heap.n = 0; }
void heapSwap(int i, int j, Heap& heap);
void heapBubbleDown(Heap& heap, int i);
void heapBubbleUp(int i, Heap& heap);
void makeHeap(Heap& heap);
void heapInsert(int v, Heap& heap);
inline void heapJustAdd(int v, Heap& heap) {
  heap.val[heap.n] = v;
  heap.ind[v] = heap.n;
  heap.n++;
}
void heapRemove(int v, Heap& heap);
void heapRemoveAll(Heap& heap);

}  // namespace ranvik::detail
