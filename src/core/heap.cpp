// Indexed binary heap of vertex numbers.
#include "core/heap.h"

#include <algorithm>

#include "core/heapmoves.h"
#include "core/utils.h"

namespace ranvik::detail {

namespace {

// The fields every way of making a heap sets alike: an empty heap of the given
// capacity and order.
void emptyWithOrder(Heap& heap, int size, HeapCompare compare, const void* ctx) {
  heap.size = size;
  heap.n = 0;
  heap.compare = compare;
  heap.ctx = ctx;
}

// The heap's entries for the moves of core/heapmoves: vertices, their positions
// in ind, in the order of compare.
struct HeapSlots {
  Heap& heap;
  int get(int i) const { return heap.val[i]; }
  void put(int i, int v) const {
    heap.val[i] = v;
    heap.ind[v] = i;
  }
  bool less(int a, int b) const { return heap.compare(heap.ctx, a, b) != 0; }
};

}  // namespace

void allocHeap(Heap& heap, int size, HeapCompare compare, const void* ctx) {
  RV_ASSERT(size >= 0);
  // At least one entry, so that data() is not null for a heap of capacity 0 and the checks below
  // hold.
  size_t cap = static_cast<size_t>(size > 0 ? size : 1);
  heap.valStore.assign(cap, 0);
  heap.indStore.assign(cap, -1);
  heap.val = heap.valStore.data();
  heap.ind = heap.indStore.data();
  RV_ASSERT_FIXED(heap.val != nullptr, heapValues);
  RV_ASSERT_FIXED(heap.ind != nullptr, heapPositions);
  emptyWithOrder(heap, size, compare, ctx);
}

void allocHeapValues(Heap& heap, int size, HeapCompare compare, const void* ctx, int* positions) {
  RV_ASSERT(size >= 0);
  heap.valStore.assign(static_cast<size_t>(size > 0 ? size : 1), 0);
  // Swapping with an empty temporary gives the old table's memory back, which clear() would not
  // do. The caller's positions are taken as they are, without a reset to -1.
  std::vector<int>().swap(heap.indStore);
  heap.val = heap.valStore.data();
  heap.ind = positions;
  emptyWithOrder(heap, size, compare, ctx);
}

void allocHeapOn(Heap& heap, int size, HeapCompare compare, const void* ctx, int* values, int* positions) {
  RV_ASSERT(size >= 0);
  std::vector<int>().swap(heap.valStore);
  std::vector<int>().swap(heap.indStore);
  heap.val = values;
  heap.ind = positions;
  if (positions != nullptr) std::fill(heap.ind, heap.ind + size, -1);
  emptyWithOrder(heap, size, compare, ctx);
}

void heapSwap(int i, int j, Heap& heap) {
  int a = heap.val[i], b = heap.val[j];
  heap.val[i] = b;
  heap.val[j] = a;
  heap.ind[b] = i;
  heap.ind[a] = j;
}

void heapBubbleDown(Heap& heap, int i) { siftDown(HeapSlots{heap}, heap.n, i); }

void heapBubbleUp(int i, Heap& heap) { siftUp(HeapSlots{heap}, i); }

void makeHeap(Heap& heap) {
  if (heap.n <= 1) return;
  // Starts at the parent of the last entry, or at a leaf just after it, and goes back to the root,
  // so that both subtrees of i are heaps already when i sinks.
  for (int i = (heap.n - 1) / 2; i >= 0; i--) heapBubbleDown(heap, i);
}

void heapInsert(int v, Heap& heap) {
  heapJustAdd(v, heap);
  heapBubbleUp(heap.n - 1, heap);
}

void heapRemove(int v, Heap& heap) {
  // v must be in the heap, as its position is used as an index into val.
  int p = heap.ind[v];
  heap.ind[v] = -1;
  heap.n--;
  // v was the last entry, so no hole is left to fill.
  if (p == heap.n) return;
  int w = heap.val[heap.n];
  heap.val[p] = w;
  heap.ind[w] = p;
  // The last entry w fills the hole and may have to move either way, as it can come from another
  // subtree. With smaller keys on top and keys 1, 10, 2, 11, 12, 3, removing 11 puts 3 below 10,
  // so it must rise. The comparison still reads v's key, which must therefore not change before
  // the removal.
  if (heap.compare(heap.ctx, v, w))
    heapBubbleDown(heap, p);
  else
    heapBubbleUp(p, heap);
}

void heapRemoveAll(Heap& heap) {
  // Resets only the positions of vertices present, so the cost follows n and not the capacity.
  for (int i = 0; i < heap.n; i++) heap.ind[heap.val[i]] = -1;
  heap.n = 0;
}

}  // namespace ranvik::detail
