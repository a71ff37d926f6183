// Cheap lower bounds of the tree depth of a whole graph.
#include "exact/bounds.h"

#include <algorithm>
#include <vector>

namespace ranvik::detail {

namespace {

// Distinct neighbours of every vertex, self-loops left out, in one flat table.
struct SimpleAdjacency {
  std::vector<int> start;  // n + 1 offsets
  std::vector<int> nbr;
};

SimpleAdjacency simpleAdjacency(const Graph& g) {
  const int n = g.n;
  SimpleAdjacency a;
  a.start.assign(static_cast<size_t>(n) + 1, 0);
  std::vector<int> stamp(static_cast<size_t>(n), -1);
  size_t total = 0;
  for (int v = 0; v < n; v++) total += static_cast<size_t>(g.degree[v]);
  a.nbr.reserve(total);
  for (int v = 0; v < n; v++) {
    a.start[v] = static_cast<int>(a.nbr.size());
    for (const int* p = g.neighbors[v]; *p != -1; p++) {
      const int u = *p;
      if (u == v || stamp[u] == v) continue;
      stamp[u] = v;
      a.nbr.push_back(u);
    }
  }
  a.start[n] = static_cast<int>(a.nbr.size());
  return a;
}

int ceilLog2PlusOne(int l) {
  int b = 0;
  while ((int64_t{1} << b) < static_cast<int64_t>(l) + 1) b++;
  return b;
}

// Longest stack of a depth-first walk from src (every stack is a path of the graph);
// far receives the vertex on top of the longest stack.
int dfsLongestStack(const SimpleAdjacency& a, int src, std::vector<int>& seen, int stamp, std::vector<int>& stack,
                    std::vector<int>& cursor, int& far) {
  int best = 0;
  stack.clear();
  stack.push_back(src);
  seen[src] = stamp;
  cursor[src] = a.start[src];
  far = src;
  while (!stack.empty()) {
    if (static_cast<int>(stack.size()) > best) {
      best = static_cast<int>(stack.size());
      far = stack.back();
    }
    const int v = stack.back();
    int& c = cursor[v];
    while (c < a.start[v + 1] && seen[a.nbr[c]] == stamp) c++;
    if (c == a.start[v + 1]) {
      stack.pop_back();
      continue;
    }
    const int u = a.nbr[c++];
    seen[u] = stamp;
    cursor[u] = a.start[u];
    stack.push_back(u);
  }
  return best;
}

}  // namespace

int degeneracyBound(const Graph& g) {
  const int n = g.n;
  if (n == 0) return 0;
  const SimpleAdjacency a = simpleAdjacency(g);
  std::vector<int> deg(static_cast<size_t>(n));
  int maxDeg = 0;
  for (int v = 0; v < n; v++) {
    deg[v] = a.start[v + 1] - a.start[v];
    maxDeg = std::max(maxDeg, deg[v]);
  }
  // Bucket queue of the vertices by current degree; removal of a minimum vertex
  // at a time, the degeneracy being the greatest minimum met.
  std::vector<int> bucketStart(static_cast<size_t>(maxDeg) + 2, 0), order(static_cast<size_t>(n)),
      pos(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) bucketStart[deg[v] + 1]++;
  for (int d = 0; d <= maxDeg; d++) bucketStart[d + 1] += bucketStart[d];
  {
    std::vector<int> fill(bucketStart.begin(), bucketStart.end() - 1);
    for (int v = 0; v < n; v++) {
      pos[v] = fill[deg[v]]++;
      order[pos[v]] = v;
    }
  }
  int degeneracy = 0;
  for (int i = 0; i < n; i++) {
    const int v = order[i];
    degeneracy = std::max(degeneracy, deg[v]);
    for (int c = a.start[v]; c < a.start[v + 1]; c++) {
      const int u = a.nbr[c];
      if (pos[u] <= i || deg[u] <= deg[v]) continue;
      // Moves u to the front of its bucket, then shrinks the bucket by one.
      const int du = deg[u];
      const int front = std::max(bucketStart[du], i + 1);
      const int w = order[front];
      std::swap(order[front], order[pos[u]]);
      pos[w] = pos[u];
      pos[u] = front;
      bucketStart[du] = front + 1;
      deg[u]--;
    }
  }
  return degeneracy + 1;
}

int pathBound(const Graph& g) {
  const int n = g.n;
  if (n == 0) return 0;
  const SimpleAdjacency a = simpleAdjacency(g);
  std::vector<int> seen(static_cast<size_t>(n), -1), stack, cursor(static_cast<size_t>(n));
  stack.reserve(static_cast<size_t>(n));
  int best = 1, stamp = 0;
  // One walk per component from its first vertex, then one from the far end of
  // the longest stack found, which tends to lie at an end of a long path.
  std::vector<int> starts;
  for (int v = 0; v < n; v++) {
    if (seen[v] != -1) continue;
    int far = v;
    best = std::max(best, dfsLongestStack(a, v, seen, stamp, stack, cursor, far));
    starts.push_back(far);
  }
  for (int far : starts) {
    stamp++;
    int unused = far;
    best = std::max(best, dfsLongestStack(a, far, seen, stamp, stack, cursor, unused));
  }
  return ceilLog2PlusOne(best);
}

int cheapLowerBound(const Graph& g) { return std::max(degeneracyBound(g), pathBound(g)); }

}  // namespace ranvik::detail
