// Pendant trees: a graph reduced to its 2-core, each pendant forest stood in for by a clique as high as it.
#include "construct/pendant.h"

#include <algorithm>

#include "core/lists.h"
#include "core/tree.h"

namespace ranvik::detail {

namespace {

// Distinct neighbours of v other than itself, through a stamp table (stamp[u] == v once seen).
template <class F>
void forDistinctNeighbours(const Graph& g, int v, std::vector<int>& stamp, F f) {
  for (const int* p = g.neighbors[v]; *p != -1; p++) {
    const int u = *p;
    if (u == v || stamp[u] == v) continue;
    stamp[u] = v;
    f(u);
  }
}

/* Centroid decomposition of one pendant tree: its centroid (a vertex whose
   removal leaves parts of at most half its size) becomes the root, hung below
   top, and each part is decomposed the same way below it, so a tree of k
   vertices gets a forest of at most floor(log2 k) + 1 levels. Parts wait on an
   explicit stack; removed marks the vertices already placed. */
struct Centroids {
  const Graph& g;
  const std::vector<char>& inCore;
  std::vector<int>& parent;
  std::vector<char> removed;
  std::vector<int> stamp, order, bfsParent, size;
  std::vector<std::pair<int, int>> parts;  // (a vertex of the part, the vertex to hang it below)

  Centroids(const Graph& graph, const std::vector<char>& core, std::vector<int>& par)
      : g(graph), inCore(core), parent(par), removed(static_cast<size_t>(graph.n), 0),
        stamp(static_cast<size_t>(graph.n), -1), bfsParent(static_cast<size_t>(graph.n), -1),
        size(static_cast<size_t>(graph.n), 0) {}

  bool open(int u) const { return inCore[u] == 0 && removed[u] == 0; }

  void decompose(int start, int top) {
    parts.assign(1, {start, top});
    while (!parts.empty()) {
      const auto [first, hang] = parts.back();
      parts.pop_back();
      // The part's vertices in breadth-first order from first, with their parents.
      order.assign(1, first);
      bfsParent[first] = -1;
      for (size_t i = 0; i < order.size(); i++) {
        const int v = order[i];
        stamp[v] = -2 - v;  // visited in this part (never a vertex number)
        for (const int* p = g.neighbors[v]; *p != -1; p++) {
          const int u = *p;
          if (u == v || !open(u) || stamp[u] == -2 - u) continue;
          stamp[u] = -2 - u;
          bfsParent[u] = v;
          order.push_back(u);
        }
      }
      const int total = static_cast<int>(order.size());
      for (int i = total - 1; i >= 0; i--) size[order[i]] = 1;
      for (int i = total - 1; i > 0; i--) size[bfsParent[order[i]]] += size[order[i]];
      // The centroid: going down from first towards a part of more than half.
      int c = first;
      for (;;) {
        int heavy = -1;
        for (const int* p = g.neighbors[c]; *p != -1; p++) {
          const int u = *p;
          if (u != c && open(u) && bfsParent[u] == c && 2 * size[u] > total) heavy = u;
        }
        if (heavy < 0) break;
        c = heavy;
      }
      parent[c] = hang;
      removed[c] = 1;
      for (int v : order) stamp[v] = -1;
      for (const int* p = g.neighbors[c]; *p != -1; p++) {
        const int u = *p;
        if (u == c || !open(u) || stamp[u] == c) continue;
        stamp[u] = c;
        parts.push_back({u, c});
      }
      for (const int* p = g.neighbors[c]; *p != -1; p++) stamp[*p] = -1;
    }
  }
};

}  // namespace

PendantReduction reducePendantTrees(const Graph& g, int minReduced, int maxPercent) {
  const int n = g.n;
  PendantReduction r;
  r.n = n;
  std::vector<int> stamp(static_cast<size_t>(n), -1), degree(static_cast<size_t>(n), 0), queue;
  queue.reserve(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) {
    forDistinctNeighbours(g, v, stamp, [&](int) { degree[v]++; });
    if (degree[v] <= 1) queue.push_back(v);
  }
  // Peeling: a vertex left with at most one neighbour in the graph is pendant.
  std::vector<char> inCore(static_cast<size_t>(n), 1);
  std::fill(stamp.begin(), stamp.end(), -1);
  for (size_t i = 0; i < queue.size(); i++) {
    const int v = queue[i];
    inCore[v] = 0;
    forDistinctNeighbours(g, v, stamp, [&](int u) {
      if (inCore[u] != 0 && --degree[u] == 1) queue.push_back(u);
    });
  }
  r.reducedOf.assign(static_cast<size_t>(n), -1);
  for (int v = 0; v < n; v++)
    if (inCore[v] != 0) {
      r.reducedOf[v] = static_cast<int>(r.original.size());
      r.original.push_back(v);
    }
  r.coreCount = static_cast<int>(r.original.size());
  // The reduced graph holds at least the core: decided without the forests.
  const auto withinShare = [n, maxPercent](int64_t k) { return 100 * k <= static_cast<int64_t>(maxPercent) * n; };
  if (r.coreCount == 0 || r.coreCount == n || !withinShare(r.coreCount) || n <= minReduced) return r;

  // Each pendant tree hangs below its attachment: a core neighbour of one of
  // its vertices (there is at most one), none for a tree component.
  r.pendantParent.assign(static_cast<size_t>(n), -1);
  Centroids cd(g, inCore, r.pendantParent);
  std::vector<int> attachment(static_cast<size_t>(n), -1);
  for (int a = 0; a < n; a++) {
    if (inCore[a] == 0) continue;
    for (const int* p = g.neighbors[a]; *p != -1; p++) {
      const int u = *p;
      if (inCore[u] == 0 && cd.removed[u] == 0) cd.decompose(u, a);
    }
  }
  for (int v = 0; v < n; v++)
    if (inCore[v] == 0 && cd.removed[v] == 0) cd.decompose(v, -1);

  // w(a): the height of the forest below each attachment. Depths by walks up
  // to a vertex of known depth, the walked path then numbered on the way down.
  std::vector<int> depth(static_cast<size_t>(n), 0), path;
  std::vector<int> weight(static_cast<size_t>(r.coreCount), 0);
  for (int v = 0; v < n; v++) {
    if (inCore[v] != 0 || depth[v] != 0) continue;
    int x = v;
    path.clear();
    while (x >= 0 && inCore[x] == 0 && depth[x] == 0) {
      path.push_back(x);
      x = r.pendantParent[x];
    }
    int d = x >= 0 && inCore[x] == 0 ? depth[x] : 0;
    for (size_t i = path.size(); i-- > 0;) depth[path[i]] = ++d;
    for (int y : path) {
      attachment[y] = x >= 0 && inCore[x] != 0 ? x : (x >= 0 ? attachment[x] : -1);
    }
  }
  int loose = 0;       // the highest forest of a tree component
  int looseCount = 0;  // the vertices of the tree components
  std::vector<int> below(static_cast<size_t>(r.coreCount), 0);  // each attachment's forest's vertices
  for (int v = 0; v < n; v++) {
    if (inCore[v] != 0) continue;
    if (attachment[v] < 0) {
      loose = std::max(loose, depth[v]);
      looseCount++;
      continue;
    }
    const int i = r.reducedOf[attachment[v]];
    weight[i] = std::max(weight[i], depth[v]);
    below[i]++;
  }

  std::fill(stamp.begin(), stamp.end(), -1);
  for (int i = 0; i < r.coreCount; i++) {
    const int v = r.original[i];
    forDistinctNeighbours(g, v, stamp, [&](int u) {
      if (inCore[u] != 0 && r.reducedOf[u] > i) r.edges.push_back({i, r.reducedOf[u]});
    });
  }
  int next = r.coreCount;
  for (int i = 0; i < r.coreCount; i++) {
    const int first = next;
    next += weight[i];
    for (int k = first; k < next; k++) {
      r.edges.push_back({i, k});
      for (int j = k + 1; j < next; j++) r.edges.push_back({k, j});
    }
  }
  // The tree components are lifted as they are: one clique of their highest
  // forest's height, on its own, keeps the reduced tree's height a bound.
  for (int k = next; k < next + loose; k++)
    for (int j = k + 1; j < next + loose; j++) r.edges.push_back({k, j});
  next += loose;
  r.reducedN = next;
  r.used = r.reducedN > minReduced && withinShare(r.reducedN);
  // A forest of height w has at least w vertices: every weight is at least 1.
  r.weight.assign(static_cast<size_t>(r.reducedN), 1);
  for (int i = 0; i < r.coreCount; i++) r.weight[i] = 1 + below[i] - weight[i];
  if (loose > 0) r.weight[next - loose] = looseCount - loose + 1;
  return r;
}

Graph pendantReducedGraph(const PendantReduction& r, bool withSets, int maxMemory) {
  const int n = r.reducedN;
  std::vector<int> heads(static_cast<size_t>(n), -1), count(static_cast<size_t>(n), 0);
  LNodePool pool;
  pool.cells.reserve(2 * r.edges.size());
  for (auto [a, b] : r.edges) {
    heads[b] = newLNode(pool, a, heads[b], 1);
    heads[a] = newLNode(pool, b, heads[a], 1);
    count[a]++;
    count[b]++;
  }
  return newGraph(n, static_cast<int>(r.edges.size()), heads, pool, count, withSets, maxMemory);
}

int liftPendantTree(const PendantReduction& r, const std::vector<int>& reducedParent, std::vector<int>& parent) {
  const int n = r.n;
  parent.assign(static_cast<size_t>(n), 0);
  // Each reduced vertex's nearest core ancestor (-1 for none), by walks up to a
  // vertex whose answer is known, the walked path then filled in.
  std::vector<int> coreAbove(static_cast<size_t>(r.reducedN), -2), path;
  for (int x = 0; x < r.reducedN; x++) {
    int y = x, answer = -1;
    path.clear();
    for (;;) {
      if (coreAbove[y] != -2) {
        answer = coreAbove[y];
        break;
      }
      path.push_back(y);
      const int p = reducedParent[y] - 1;
      if (p < 0 || p < r.coreCount) {
        answer = p;
        break;
      }
      y = p;
    }
    for (int z : path) coreAbove[z] = answer;
  }
  for (int i = 0; i < r.coreCount; i++) {
    const int a = coreAbove[i];
    parent[r.original[i]] = a < 0 ? 0 : r.original[a] + 1;
  }
  for (int v = 0; v < n; v++)
    if (r.reducedOf[v] < 0) parent[v] = r.pendantParent[v] + 1;

  std::vector<int> depth;
  return forestDepths(parent, 1, depth, path);
}

}  // namespace ranvik::detail
