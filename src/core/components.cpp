// Connected components of vertex subsets, by breadth-first search.
#include "core/components.h"

void allocSearchConnectedComponents(Components& cc, const Graph& g) {
  std::size_t n = static_cast<std::size_t>(g.n > 0 ? g.n : 1);
  cc.iComp.assign(n, -1);
  cc.compSizes.assign(n, 0);
  cc.compFirsts.assign(n, 0);
  cc.queue.assign(n + 1, 0);
}

namespace {

// Labels component c breadth-first from seed, whose label is already set.
// take(w) says whether neighbour w joins the component (1), is passed over (0),
// or ends the search at once (-1; the result is then false).
template <class Take>
bool labelFrom(Components& cc, const Graph& g, int seed, int c, Take take) {
  int* iComp = cc.iComp.data();
  int* queue = cc.queue.data();
  cc.first = 0;
  cc.last = 1;
  queue[0] = seed;
  while (cc.first != cc.last) {
    int u = queue[cc.first++];
    for (const int* p = g.neighbors[u]; *p != -1; p++) {
      int w = *p;
      int t = take(w);
      if (t == 0) continue;
      if (t < 0) return false;
      iComp[w] = c;
      cc.compSizes[c]++;
      queue[cc.last++] = w;
    }
  }
  return true;
}

// Labels component c from seed among the heap's vertices whose label is -1 or -2.
// Returns false when the search may stop at once: all neighbours of the removed
// vertex have been met inside component 0.
bool labelGreedy(Components& cc, const Heap& heap, const Graph& g, int seed, int c) {
  int* iComp = cc.iComp.data();
  return labelFrom(cc, g, seed, c, [&](int w) {
    if (heap.ind[w] == -1) return 0;
    int lab = iComp[w];
    if (lab != -1 && lab != -2) return 0;
    if (lab == -2 && --cc.nbNeighborsToVisit == 0 && c == 0) return -1;
    return 1;
  });
}

}  // namespace

int searchConnectedComponents(Components& cc, const uint32_t* s, const int* list, int count, const Graph& g) {
  if (count <= 0) return 0;
  int* iComp = cc.iComp.data();
  for (int i = 0; i < count; i++) iComp[list[i]] = -1;
  int c = 0, total = 0;
  for (int i = 0; i < count && total < count; i++) {
    int seed = list[i];
    if (iComp[seed] != -1) continue;
    iComp[seed] = c;
    cc.compSizes[c] = 1;
    labelFrom(cc, g, seed, c, [&](int w) { return iComp[w] == -1 && isInSet(w, s, list, count) ? 1 : 0; });
    total += cc.compSizes[c];
    c++;
  }
  return c;
}

int searchConnectedComponentsGreedy(Components& cc, const Heap& heap, const Graph& g, int r) {
  int* iComp = cc.iComp.data();
  cc.nbNeighborsToVisit = 0;
  for (int i = 0; i < heap.n; i++) iComp[heap.val[i]] = -1;
  const int* nr = g.neighbors[r];
  if (*nr == -1) return 0;
  for (const int* p = nr; *p != -1; p++) {
    int w = *p;
    if (heap.ind[w] != -1) {
      if (iComp[w] != -2) {
        iComp[w] = -2;
        cc.nbNeighborsToVisit++;
      }
    } else {
      iComp[w] = -3;
    }
  }
  int c = 0, total = 0;
  for (const int* p = nr; *p != -1; p++) {
    int w = *p;
    if (heap.ind[w] == -1 || iComp[w] != -2) continue;
    iComp[w] = c;
    cc.compSizes[c] = 1;
    cc.nbNeighborsToVisit--;
    if (c == 0 && cc.nbNeighborsToVisit == 0) return 1;
    if (!labelGreedy(cc, heap, g, w, c)) return 1;
    total += cc.compSizes[c];
    c++;
    if (total == heap.n) return c;
  }
  if (c >= 2) {
    // The remaining vertices were not all reached from the removed vertex's
    // neighbours (they were already cut off, which repeated or self-loop entries
    // can hide from the connection counts): label them too, so that a split
    // covers every vertex of the heap.
    for (int i = 0; i < heap.n && total < heap.n; i++) {
      int v = heap.val[i];
      if (iComp[v] != -1) continue;
      iComp[v] = c;
      cc.compSizes[c] = 1;
      labelGreedy(cc, heap, g, v, c);
      total += cc.compSizes[c];
      c++;
    }
  }
  return c;
}

void sortListByComponent(Components& cc, int* list, int count, int nbComp, int* sizes) {
  int* table = cc.queue.data();  // free between two labellings
  int* firsts = cc.compFirsts.data();
  for (int i = 0; i < count; i++) table[i] = list[i];
  if (nbComp <= 0) return;
  firsts[0] = 0;
  sizes[0] = cc.compSizes[0];
  for (int c = 1; c < nbComp; c++) {
    sizes[c] = cc.compSizes[c];
    firsts[c] = firsts[c - 1] + cc.compSizes[c - 1];
  }
  for (int i = 0; i < count; i++) {
    int v = table[i];
    list[firsts[cc.iComp[v]]++] = v;
  }
}
