// The connection counts of the greedy method.
#include "construct/connections.h"

namespace ranvik::detail {

// Strict, so equal counts return 0 in both directions. The counts are read through ctx on each
// call, so a changed count is seen at the next comparison.
int hasMoreConnections(const void* ctx, int u, int v) {
  const int* c = static_cast<const ConnectionHeap*>(ctx)->nbN4Con.data();
  return c[u] > c[v] ? 1 : 0;
}

// The heap keeps the address of ch as its comparison context, so ch must stay at that address
// while the heap is in use.
void allocConnectionsHeap(ConnectionHeap& ch, const Graph& g) {
  allocHeap(ch.conHeap, g.n, hasMoreConnections, &ch);
  ch.nbN4Con.assign(static_cast<size_t>(g.n), 0);
}

void initConHeap(ConnectionHeap& ch, const Graph& g, Rng& rng) {
  Heap& h = ch.conHeap;
  ch.nbMax4Con = 0;
  // Below every degree, so the first vertex sets both the maximum and its tally.
  ch.maxNbN4Con = -1;
  ch.nbUnconnectedVertices = 0;
  h.val = h.valStore.data();
  h.n = 0;
  for (int v = 0; v < g.n; v++) {
    heapJustAdd(v, h);
    int c = g.degree[v];
    ch.nbN4Con[v] = c;
    if (c > ch.maxNbN4Con) {
      ch.maxNbN4Con = c;
      ch.nbMax4Con = 1;
    } else if (c == ch.maxNbN4Con) {
      ch.nbMax4Con++;
    }
    if (c == 0) ch.nbUnconnectedVertices++;
  }
  // Comes before the two steps below, since rearranging positions afterwards could undo the zero
  // block and the heap order.
  if (h.n > 0) shakeList(h.val, h.ind, h.n, h.n / 2, rng);
  // Vertices without any connection go to the end of the array, where the greedy
  // method takes them off as one block. A block of the smallest count behind a
  // heap keeps the heap order, and makeHeap never moves it forward.
  int t = h.n - 1;
  // Counts 0, 2, 0, 1 become 1, 2, 0, 0: t never falls below i, so what a swap brings to i has
  // already been scanned and is not zero.
  for (int i = h.n - 1; i >= 0; i--)
    if (ch.nbN4Con[h.val[i]] == 0) heapSwap(i, t--, h);
  makeHeap(h);
}

// Needs heap order and maxNbN4Con equal to the root's count: no child exceeds its parent, so below
// a smaller count no maximum can be found and the branch is cut.
void exploreCountMax(ConnectionHeap& ch, int i, const int* elements, int count) {
  // The recursion follows heap positions, so its depth is at most log2(count).
  if (ch.nbN4Con[elements[i]] != ch.maxNbN4Con) return;
  ch.nbMax4Con++;
  if (2 * i + 1 < count) exploreCountMax(ch, 2 * i + 1, elements, count);
  if (2 * i + 2 < count) exploreCountMax(ch, 2 * i + 2, elements, count);
}

void updateNbMaxConInHeap(ConnectionHeap& ch) {
  Heap& h = ch.conHeap;
  if (h.n == 0) {
    ch.nbMax4Con = 0;
    return;
  }
  ch.maxNbN4Con = ch.nbN4Con[h.val[0]];
  ch.nbMax4Con = 0;
  exploreCountMax(ch, 0, h.val, h.n);
}

int rebuildConHeap(ConnectionHeap& ch) {
  Heap& h = ch.conHeap;
  ch.nbUnconnectedVertices = 0;
  ch.maxNbN4Con = -1;
  // Above h.n - 1, so an empty heap returns 0.
  int low = h.n + 1;
  for (int i = 0; i < h.n; i++) {
    int v = h.val[i];
    h.ind[v] = i;
    int c = ch.nbN4Con[v];
    if (c == 0) ch.nbUnconnectedVertices++;
    if (c < low) low = c;
    if (c > ch.maxNbN4Con) {
      ch.maxNbN4Con = c;
      ch.nbMax4Con = 1;
    } else if (c == ch.maxNbN4Con) {
      ch.nbMax4Con++;
    }
  }
  makeHeap(h);
  // 1 when the smallest count is h.n - 1, as when every remaining vertex is joined to all the
  // others.
  return low == h.n - 1 ? 1 : 0;
}

// Returns how many neighbours of u are still in the heap. maxNbN4Con is not lowered here, so
// nbMax4Con can drop to 0 until updateNbMaxConInHeap recomputes both.
int updateHeapNbNAfterRemoval(ConnectionHeap& ch, int u, const Graph& g) {
  Heap& h = ch.conHeap;
  int* cnt = ch.nbN4Con.data();
  int result = 0;
  for (const int* p = g.neighbors[u]; *p != -1; p++) {
    int w = *p;
    cnt[w]--;
    if (h.ind[w] == -1) continue;
    int c = cnt[w];
    if (c + 1 == ch.maxNbN4Con) ch.nbMax4Con--;
    result++;
    if (c > 0) {
      heapBubbleDown(h, h.ind[w]);
    } else if (c == 0) {
      int pos = h.ind[w];
      // The last position before the block of zero counts, which this vertex now joins.
      int t = h.n - 1 - ch.nbUnconnectedVertices;
      heapSwap(pos, t, h);
      // The vertex swapped in may come from another branch and exceed its new parent. With a count
      // of 1 it fits: w had 1 here before, so the parent has at least 1 and the children at most
      // 1.
      int x = h.val[pos];
      if (pos > 0 && cnt[x] > 1)
        heapBubbleUp(pos, h);
      else if (cnt[x] <= 0)
        heapBubbleDown(h, pos);
      ch.nbUnconnectedVertices++;
    }
  }
  return result;
}

int vertexWithManyConnections(ConnectionHeap& ch, Rng& rng) {
  Heap& h = ch.conHeap;
  if (h.n == 1) return h.val[0];
  RV_ASSERT_FIXED(h.n != 0, connectedVertex);
  // With a tally of 0 the draw falls back to the root, which also avoids a modulo by zero.
  int k = ch.nbMax4Con > 0 ? ch.nbMax4Con : 1;
  return h.val[rng.draw() % k];
}

}  // namespace ranvik::detail
