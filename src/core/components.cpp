// Connected components of vertex subsets, by breadth-first search; the tiny
// components of a graph and the graph of the rest.
#include "core/components.h"

#include <algorithm>

#include "core/lists.h"
#include "core/tree.h"

namespace ranvik::detail {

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

// ---------------------------------------------------------------- tiny components

namespace {

// Marks of findTinyComponents' walks in restOf, besides -1 (tiny).
constexpr int kUnseen = -2;
constexpr int kInRest = -3;
constexpr int kMet = -4;

// Whether a's neighbour list holds b.
bool listHolds(const Graph& g, int a, int b) {
  for (const int* p = g.neighbors[a]; *p != -1; p++)
    if (*p == b) return true;
  return false;
}

// The tree depth of the connected tiny component c[0 .. k-1]: its vertex
// count, but 2 for a path of three (hung from its middle).
int tinyDepth(const Graph& g, const int* c, int k) {
  if (k < 3) return k;
  return listHolds(g, c[0], c[1]) && listHolds(g, c[0], c[2]) && listHolds(g, c[1], c[2]) ? 3 : 2;
}

// The vertices of v's component into c (v first), at most three: returns their
// count, 4 when the component has more. Only for vertices of tiny components,
// whose lists hold no more than the two others (and loops).
int gatherTiny(const Graph& g, int v, int (&c)[3]) {
  c[0] = v;
  int k = 1;
  for (int i = 0; i < k; i++)
    for (const int* p = g.neighbors[c[i]]; *p != -1; p++) {
      const int u = *p;
      if (std::find(c, c + k, u) != c + k) continue;
      if (k == 3) return 4;
      c[k++] = u;
    }
  return k;
}

}  // namespace

/* One walk from every vertex not met before, breadth-first, that stops at the
   fourth vertex it meets or at a vertex already known to lie in the rest: the
   vertices it met are then all in the rest (their component has more than
   three), else they are a whole tiny component. A vertex's list is read only by
   the walk that met it first, so the whole takes linear time. */
TinyComponents findTinyComponents(const Graph& g) {
  const int n = g.n;
  TinyComponents t;
  t.n = n;
  t.restOf.assign(static_cast<size_t>(n), kUnseen);
  int* mark = t.restOf.data();
  for (int s = 0; s < n; s++) {
    if (mark[s] != kUnseen) continue;
    int met[3] = {s, -1, -1};
    int k = 1;
    bool rest = false;
    mark[s] = kMet;
    for (int i = 0; i < k && !rest; i++)
      for (const int* p = g.neighbors[met[i]]; *p != -1; p++) {
        const int u = *p;
        if (mark[u] == kMet) continue;
        if (mark[u] != kUnseen || k == 3) {
          rest = true;
          break;
        }
        mark[u] = kMet;
        met[k++] = u;
      }
    for (int i = 0; i < k; i++) mark[met[i]] = rest ? kInRest : -1;
    if (!rest) {
      t.tinyCount += k;
      t.height = std::max(t.height, tinyDepth(g, met, k));
    }
  }
  t.original.reserve(static_cast<size_t>(n - t.tinyCount));
  for (int v = 0; v < n; v++) {
    if (mark[v] != kInRest) continue;
    mark[v] = static_cast<int>(t.original.size());
    t.original.push_back(v);
    t.restEntries += g.degree[v];
  }
  return t;
}

Graph restGraph(const Graph& g, const TinyComponents& t, bool withSets, int maxMemory) {
  const int n = static_cast<int>(t.original.size());
  std::vector<int> heads(static_cast<size_t>(n), -1), count(static_cast<size_t>(n), 0);
  LNodePool pool;
  pool.cells.reserve(static_cast<size_t>(t.restEntries));
  for (int i = 0; i < n; i++) {
    const int v = t.original[i];
    const int* list = g.neighbors[v];
    // Linked in front: the entries go in from the last, so that they keep their order.
    for (int j = g.degree[v]; j-- > 0;) heads[i] = newLNode(pool, t.restOf[list[j]], heads[i], 1);
    count[i] = g.degree[v];
  }
  return newGraph(n, static_cast<int>(t.restEntries / 2), heads, pool, count, withSets, maxMemory);
}

int restrictToRest(const TinyComponents& t, const std::vector<int>& parent, std::vector<int>& restParent) {
  // above[v]: v's nearest proper ancestor in the rest (its number + 1, 0 for
  // none), -1 while unknown; found by walks up to a vertex whose answer is
  // known, the walked path then filled in.
  std::vector<int> above(static_cast<size_t>(t.n), -1), path;
  for (int v = 0; v < t.n; v++) {
    if (above[v] != -1) continue;
    path.clear();
    int x = v, answer = 0;
    for (;;) {
      path.push_back(x);
      const int p = parent[x] - 1;
      if (p < 0) break;
      if (t.restOf[p] >= 0) {
        answer = t.restOf[p] + 1;
        break;
      }
      if (above[p] != -1) {
        answer = above[p];
        break;
      }
      x = p;
    }
    for (int y : path) above[y] = answer;
  }
  const int k = static_cast<int>(t.original.size());
  restParent.assign(static_cast<size_t>(k), 0);
  for (int i = 0; i < k; i++) restParent[i] = above[t.original[i]];
  std::vector<int> depth;
  return forestDepths(restParent, 1, depth, path);
}

int liftFromRest(const Graph& g, const TinyComponents& t, const std::vector<int>& restParent, std::vector<int>& parent) {
  parent.assign(static_cast<size_t>(t.n), 0);
  const int k = static_cast<int>(t.original.size());
  for (int i = 0; i < k; i++) parent[t.original[i]] = restParent[i] == 0 ? 0 : t.original[restParent[i] - 1] + 1;
  // Each tiny component once, from its least vertex (first in c): a path of
  // three hangs from its middle, every other one is a chain from c[0] down.
  for (int v = 0; v < t.n; v++) {
    if (t.restOf[v] >= 0) continue;
    int c[3];
    const int size = gatherTiny(g, v, c);
    if (size > 3 || *std::min_element(c, c + size) != v) continue;
    if (size == 3 && tinyDepth(g, c, 3) == 2) {
      const int middle = listHolds(g, c[0], c[1]) && listHolds(g, c[0], c[2]) ? c[0]
                         : listHolds(g, c[1], c[0]) && listHolds(g, c[1], c[2]) ? c[1]
                                                                                : c[2];
      for (int u : c) parent[u] = u == middle ? 0 : middle + 1;
      continue;
    }
    for (int i = 1; i < size; i++) parent[c[i]] = c[i - 1] + 1;
  }
  std::vector<int> depth, stack;
  return std::max(forestDepths(restParent, 1, depth, stack), t.height);
}

}  // namespace ranvik::detail
