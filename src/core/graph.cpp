// The graph record and the adjacency test.
#include "core/graph.h"

#include "core/utils.h"

namespace ranvik::detail {

// The integer form of n * n / 8 bytes in units of 2^20: 64 * 128 * 1024 is 8 * 2^20. Both
// divisions round down and the leading words of each set are left out, so the result is a slight
// underestimate. For n = 10000 it is 156 * 78 / 1024 = 11, and below 128 vertices it is 0.
int64_t adjacencySetsMegabytes(int n) {
  int64_t a = n / 64, b = n / 128;
  return (a * b) / 1024;
}

Graph newGraph(int n, int m, const std::vector<int>& heads, const LNodePool& pool,
               const std::vector<int>& count, bool withSets, int maxMemory) {
  Graph g;
  g.n = n;
  g.m = m;
  std::vector<int> degree(static_cast<size_t>(n), 0);
  std::vector<size_t> start(static_cast<size_t>(n));
  size_t total = 0;
  for (int v = 0; v < n; v++) {
    start[v] = total;
    // One entry more than the count leaves room for the closing -1: counts 2, 0, 1 give starts 0,
    // 3, 4 and a total of 6.
    total += static_cast<size_t>(count[v]) + 1;
  }
  // Filling with -1 writes every terminator in advance, since the loop below stores the neighbours
  // only. count[v] must be at least the length of v's list, or the copy would run over the next
  // array.
  g.nbrStore.assign(total, -1);
  g.neighbors = NeighborTable(g.nbrStore.data(), SharedTable<size_t>(std::move(start)));
  for (int v = 0; v < n; v++) {
    int k = 0;
    for (int c = heads[v]; c != -1; c = pool.cells[c].next) g.neighbors[v][k++] = pool.cells[c].vertex;
    degree[v] = k;
  }
  g.degree = SharedTable<int>(std::move(degree));
  std::vector<Set> adjSets(static_cast<size_t>(n), nullptr);
  if (withSets && n > 0 && adjacencySetsMegabytes(n) <= maxMemory) {
    const size_t words = setWords(n);
    g.setStore.assign(words * static_cast<size_t>(n), 0);
    for (int v = 0; v < n; v++) {
      Set s = emptySetIn(g.setStore.data() + words * static_cast<size_t>(v), n);
      for (const int* p = g.neighbors[v]; *p != -1; p++) setInsert(s, *p);
      adjSets[v] = s;
    }
  }
  g.adjSets = SharedTable<Set>(std::move(adjSets));
  return g;
}

Graph searchCopy(const Graph& g) {
  Graph c;
  c.n = g.n;
  c.m = g.m;
  c.degree = g.degree;
  c.nbrStore = g.nbrStore;
  // The offsets are shared, but the table must point at c's own store, or reordering c's
  // neighbours would reorder g's.
  c.neighbors = NeighborTable(c.nbrStore.data(), g.neighbors.offsets());
  c.adjSets = g.adjSets;
  return c;
}

int areNeighbours(int u, int v, const Graph& g) {
  if (g.adjSets[v] != nullptr) return setContains(g.adjSets[v], u) ? 1 : 0;
  const int* p;
  int x;
  // Without sets the shorter of the two arrays is scanned, which relies on each edge being listed
  // at both ends.
  if (g.degree[u] > g.degree[v]) {
    p = g.neighbors[v];
    x = u;
  } else {
    p = g.neighbors[u];
    x = v;
  }
  for (; *p != -1; p++)
    if (*p == x) return 1;
  return 0;
}

}  // namespace ranvik::detail
