// Indexed binary heap of vertex numbers, and the minimum packing kept on the same record.
#include "heap.h"

#include "utils.h"

void allocHeap(Heap& heap, int size, HeapCompare compare, const void* ctx) {
  RV_ASSERT(size >= 0, "allocHeap", "src/heap", "size >= 0");
  // An empty heap still gets one slot, so data() is not null and the asserts below hold.
  size_t cap = static_cast<size_t>(size > 0 ? size : 1);
  heap.valStore.assign(cap, 0);
  heap.indStore.assign(cap, -1);
  heap.val = heap.valStore.data();
  heap.ind = heap.indStore.data();
  RV_ASSERT(heap.val != nullptr, "allocHeap", "src/heap", "F->val != NULL");
  RV_ASSERT(heap.ind != nullptr, "allocHeap", "src/heap", "F->ind != NULL");
  heap.size = size;
  heap.n = 0;
  heap.compare = compare;
  heap.ctx = ctx;
  heap.min = 0;
  heap.nbMin = 0;
}

// Positions live in the caller's array, which is not filled here and must outlast the heap.
void allocHeapValues(Heap& heap, int size, HeapCompare compare, const void* ctx, int* positions) {
  RV_ASSERT(size >= 0, "allocHeapValues", "src/heap", "size >= 0");
  heap.valStore.assign(static_cast<size_t>(size > 0 ? size : 1), 0);
  std::vector<int>().swap(heap.indStore);
  heap.val = heap.valStore.data();
  heap.ind = positions;
  heap.size = size;
  heap.n = 0;
  heap.compare = compare;
  heap.ctx = ctx;
  heap.min = 0;
  heap.nbMin = 0;
}

void heapSwap(int i, int j, Heap& heap) {
  int a = heap.val[i], b = heap.val[j];
  heap.val[i] = b;
  heap.val[j] = a;
  heap.ind[b] = i;
  heap.ind[a] = j;
}

void heapBubbleDown(Heap& heap, int i) {
  int* val = heap.val;
  const int n = heap.n;
  for (;;) {
    int l = 2 * i + 1;
    if (l >= n) return;
    int best = heap.compare(heap.ctx, val[l], val[i]) ? l : i;
    if (l + 1 < n && heap.compare(heap.ctx, val[l + 1], val[best])) best = l + 1;
    if (best == i) return;
    heapSwap(i, best, heap);
    i = best;
  }
}

void heapBubbleUp(int i, Heap& heap) {
  while (i > 0) {
    int p = (i - 1) / 2;
    if (!heap.compare(heap.ctx, heap.val[i], heap.val[p])) return;
    heapSwap(i, p, heap);
    i = p;
  }
}

void makeHeap(Heap& heap) {
  if (heap.n <= 1) return;
  // With n = 5 this starts at 2, a leaf, and goes up, so both subtrees of i are in order before i
  // sinks.
  for (int i = (heap.n - 1) / 2; i >= 0; i--) heapBubbleDown(heap, i);
}

void heapInsert(int v, Heap& heap) {
  heapJustAdd(v, heap);
  heapBubbleUp(heap.n - 1, heap);
}

void heapRemove(int v, Heap& heap) {
  int p = heap.ind[v];
  heap.ind[v] = -1;
  heap.n--;
  if (p == heap.n) return;
  int w = heap.val[heap.n];
  heap.val[p] = w;
  heap.ind[w] = p;
  // w comes from the end, perhaps from another branch, so it may belong above or below p. v's key
  // must still be the one it was placed by, as it decides the direction.
  if (heap.compare(heap.ctx, v, w))
    heapBubbleDown(heap, p);
  else
    heapBubbleUp(p, heap);
}

void heapRemoveAll(Heap& heap) {
  for (int i = 0; i < heap.n; i++) heap.ind[heap.val[i]] = -1;
  heap.n = 0;
}

// ---- minimum packing ----

namespace {

inline void moveTo(Heap& heap, int from, int to) {
  int w = heap.val[from];
  heap.val[to] = w;
  heap.ind[w] = to;
}

}  // namespace

// No key may be below bound: the scan stops at the first key equal to it. nbMin is left alone, so
// minheapPackMins has to follow.
void minheapUpdateMin(Heap& heap, int bound, const int* key) {
  if (heap.n <= 0) return;
  int m = key[heap.val[0]];
  if (m > bound) {
    for (int i = 1; i < heap.n; i++) {
      int k = key[heap.val[i]];
      if (k < m) {
        m = k;
        if (k == bound) break;
      }
    }
  }
  heap.min = m;
}

// Gathers the vertices of key heap.min in places 0 to nbMin - 1. A vertex swapped out to i was
// already looked at, so one pass is enough.
void minheapPackMins(Heap& heap, const int* key) {
  heap.nbMin = 0;
  for (int i = 0; i < heap.n; i++) {
    if (key[heap.val[i]] == heap.min) {
      heapSwap(heap.nbMin, i, heap);
      heap.nbMin++;
    }
  }
}

void minheapSearchAndPackMins(Heap& heap, const int* key) {
  if (heap.n <= 0) {
    heap.nbMin = 0;
    return;
  }
  int m = key[heap.val[0]];
  for (int i = 1; i < heap.n; i++)
    if (key[heap.val[i]] < m) m = key[heap.val[i]];
  heap.min = m;
  minheapPackMins(heap, key);
}

// Call after lowering key[v]. A v already packed at heap.min would be counted twice.
void minheapDecreaseValue(int v, Heap& heap, const int* key) {
  int k = key[v];
  if (k < heap.min) {
    heap.min = k;
    heap.nbMin = 1;
    if (heap.ind[v] > 0) heapSwap(0, heap.ind[v], heap);
  } else if (k == heap.min) {
    heapSwap(heap.nbMin, heap.ind[v], heap);
    heap.nbMin++;
  }
}

namespace {

// key[v] must still be the value v was packed under: it tells whether v leaves the minimums or the
// rest.
void removePacked(int v, Heap& heap, const int* key, bool recompute) {
  int p = heap.ind[v];
  heap.ind[v] = -1;
  heap.n--;
  if (key[v] > heap.min) {
    if (p < heap.n) moveTo(heap, heap.n, p);
    return;
  }
  heap.nbMin--;
  if (p == heap.n) return;
  if (heap.nbMin == 0 && recompute) {
    moveTo(heap, heap.n, p);
    // Keys are integers and no vertex of key min is left, so the scan can stop at min + 1.
    minheapUpdateMin(heap, heap.min + 1, key);
    minheapPackMins(heap, key);
    return;
  }
  // The last minimum fills the hole and the last vertex fills that one's place: from a b c | d e,
  // removing a leaves c b | e d.
  if (p != heap.nbMin) moveTo(heap, heap.nbMin, p);
  if (heap.n > heap.nbMin) moveTo(heap, heap.n, heap.nbMin);
}

}  // namespace

void minheapRemove(int v, Heap& heap, const int* key) { removePacked(v, heap, key, true); }

// Once the last minimum is removed, nbMin is 0 and heap.min is out of date until the next search.
void minheapJustRemove(int v, Heap& heap, const int* key) { removePacked(v, heap, key, false); }
