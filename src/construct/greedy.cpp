// The greedy construction method.
#include "construct/greedy.h"

#include <cstdio>

#include "construct/workspace.h"

namespace ranvik::detail {

namespace {

// The work of a greedy level per vertex left (rate measured on the shared graphs).
constexpr int64_t kGreedyNanosPerVertex = 5;

}  // namespace

// The result is a forest: its roots are linked through next, and null means failure. When it
// succeeds the heap is left empty. A nonzero fresh says the heap's vertices are known to be
// connected, so this level skips the component check.
Node* greedyDecompose(GreedyContext& s, int depth, int bound, int fresh) {
  ConnectionHeap& ch = s.con;
  Heap& heap = ch.conHeap;
  s.calls++;
  if (depth > s.maxDepth) return nullptr;
  // A greedy run with an end (see testDecompose) fails there. On large sets a
  // level costs more than reading the clock, on small ones it is read one in 16 times.
  if (s.runEnd != kNoEnd && (heap.n >= 1024 || s.calls % 16 == 0) && s.clock.now() >= s.runEnd)
    return nullptr;
  s.clock.charge(heap.n * kGreedyNanosPerVertex);
  if (s.trace != nullptr)
    std::fprintf(s.trace, "[%d] call %d  n=%d  max=%d ", depth, s.calls, heap.n, ch.maxNbN4Con);
  if (s.stop.stopped() || bound == 0 || heap.n == 0) return nullptr;

  if (heap.n <= 3) {
    Node* t = makeSmallTree(s.work, s.g, heap.val, heap.n);
    heapRemoveAll(heap);
    return t;
  }

  // The vertices without connections fill the tail of heap.val, so shortening heap.n takes them
  // out without reordering the rest. With heap.n = 10 and 3 such vertices, d is 7: positions 9, 8
  // and 7 are each put in front of the chain, which then starts at position 7 and ends at position
  // 9, where the rest of the forest is hung on.
  if (ch.nbUnconnectedVertices > 0) {
    const int sz = heap.n;
    const int d = sz - ch.nbUnconnectedVertices;
    if (s.trace != nullptr)
      std::fprintf(s.trace, " :: %d unconnected vertices :: %d --> %d\n", ch.nbUnconnectedVertices, sz, d);
    Node* made = nullptr;
    for (int p = sz - 1; p >= d; p--) {
      int u = heap.val[p];
      RV_ASSERT_FIXED(ch.nbN4Con[u] == 0, unconnectedVertex);
      heap.ind[u] = -1;
      Node* x = &s.work.theNodes[u];
      resetNode(x);
      x->next = made;
      made = x;
    }
    Node* first = made;
    Node* lastOfChain = &s.work.theNodes[heap.val[sz - 1]];
    heap.n = d;
    if (d == 0) return first;
    // Left as it was, this count would make the next level peel off vertices that still have
    // connections.
    ch.nbUnconnectedVertices = 0;
    // Passing 0 keeps the component check due: what remains may still have been split by the last
    // removal.
    Node* rest = greedyDecompose(s, depth + 1, bound, 0);
    if (rest == nullptr) return nullptr;
    lastOfChain->next = rest;
    return first;
  }

  // Taking out a vertex with a single connection left cannot split a connected set, so the search
  // is spared then.
  if (depth > 0 && fresh == 0 && s.lastRemovedVertex != -1 && ch.nbN4Con[s.lastRemovedVertex] != 1) {
    int k = searchConnectedComponentsGreedy(s.work.comp, heap, s.g, s.lastRemovedVertex);
    if (k >= 2) return greedyDecomposeComponents(s, k, depth, bound);
  }
  if (s.stop.stopped()) return nullptr;

  int u = vertexWithManyConnections(ch, s.rng);
  if (s.trace != nullptr) std::fprintf(s.trace, "remove %d (nbN=%d)\n", u, ch.nbN4Con[u]);
  heapRemove(u, heap);
  // The count of vertices at the maximum must be settled before the neighbours' counts change.
  // Those neighbours may leave the maximum too, hence the second test after the update.
  if (ch.nbN4Con[u] == ch.maxNbN4Con) {
    ch.nbMax4Con--;
    if (ch.nbMax4Con == 0) updateNbMaxConInHeap(ch);
  }
  updateHeapNbNAfterRemoval(ch, u, s.g);
  if (ch.nbMax4Con == 0) updateNbMaxConInHeap(ch);

  Node* un = &s.work.theNodes[u];
  resetNode(un);
  s.lastRemovedVertex = u;
  Node* rest = greedyDecompose(s, depth + 1, bound, 0);
  if (rest == nullptr) return nullptr;
  for (Node* r = rest; r != nullptr;) {
    Node* nx = r->next;
    addChild(r, un);
    r = nx;
  }
  return un;
}

// Needs the labels of a component search just made in s.work.comp. The heap is narrowed to one
// component's block at a time, and each return leaves heap.val at its old start with heap.n at 0.
Node* greedyDecomposeComponents(GreedyContext& s, int k, int depth, int bound) {
  ConnectionHeap& ch = s.con;
  Heap& heap = ch.conHeap;
  s.componentCalls++;
  SizesFrame frame(s.work, k);
  sortListByComponent(s.work.comp, heap.val, heap.n, k, frame.sizes());
  if (s.trace != nullptr) {
    std::fprintf(s.trace, " :: split call %d : %d components : ", s.componentCalls, k);
    for (int i = 0; i < k; i++) std::fprintf(s.trace, "%d ", frame.sizes()[i]);
    std::fprintf(s.trace, "\n");
  }
  // Sizes 5, 2 and 4 give blocks at offsets 0, 5 and 7.
  int* start = heap.val;
  int offset = 0;
  Node* forest = nullptr;
  for (int i = 0; i < k; i++) {
    if (s.stop.stopped()) {
      heap.val = start;
      heap.n = 0;
      return nullptr;
    }
    int* block = start + offset;
    const int size = frame.sizes()[i];
    offset += size;
    heap.val = block;
    heap.n = size;
    s.lastRemovedVertex = -1;
    Node* t;
    if (size <= 3) {
      t = makeSmallTree(s.work, s.g, block, size);
      heapRemoveAll(heap);
    } else if (rebuildConHeap(ch)) {
      t = makeSingleBranch(s.work.theNodes.data(), block, size, nullptr, s.work.bottomNode);
      heapRemoveAll(heap);
    } else {
      // The depth stays the same because a split places no vertex.
      t = greedyDecompose(s, depth, bound, 1);
    }
    if (t == nullptr) {
      heap.val = start;
      heap.n = 0;
      return nullptr;
    }
    putInFront(forest, t);
  }
  heap.val = start;
  heap.n = 0;
  return forest;
}

// The run's call of the greedy method, on connection counts set up afresh: a
// disconnected graph is first split into its components, since the
// removal-driven component check assumes a connected start.
Node* greedyRun(GreedyContext& s, int bound, std::vector<int>& all) {
  initConHeap(s.con, s.g, s.rng);
  Heap& heap = s.con.conHeap;
  s.lastRemovedVertex = -1;
  // Up to three vertices need no split, as the small tree handles them whether connected or not.
  if (!s.work.graphConnected && heap.n > 3) {
    s.calls++;
    if (s.trace != nullptr)
      std::fprintf(s.trace, "[%d] call %d  n=%d  max=%d ", 0, s.calls, heap.n, s.con.maxNbN4Con);
    if (s.stop.stopped() || bound == 0) return nullptr;
    int k = searchConnectedComponents(s.work.comp, nullptr, all.data(), s.g.n, s.g);
    return greedyDecomposeComponents(s, k, 0, bound);
  }
  return greedyDecompose(s, 0, bound, 1);
}

}  // namespace ranvik::detail
