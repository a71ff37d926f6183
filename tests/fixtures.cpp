// Small graph builders and a tree validator shared by the tests.
#include "fixtures.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <atomic>
#include <random>
#include <thread>
#include <sstream>

#include "construct/decompose.h"
#include "construct/greedy.h"
#include "run/runloop.h"
#include "run/schedule.h"
#include "construct/workspace.h"
#include "io/lire.h"

using namespace ranvik::detail;

std::string graphText(int n, const EdgeList& edges) {
  std::ostringstream os;
  os << "p tdp " << n << " " << edges.size() << "\n";
  for (auto [u, v] : edges) os << u + 1 << " " << v + 1 << "\n";
  return os.str();
}

Graph makeGraph(int n, const EdgeList& edges, bool withSets) {
  return lireGrapheFromString(graphText(n, edges), "fixture", withSets, 64);
}

EdgeList pathEdges(int n) {
  EdgeList e;
  for (int i = 0; i + 1 < n; i++) e.push_back({i, i + 1});
  return e;
}

EdgeList cycleEdges(int n) {
  EdgeList e = pathEdges(n);
  if (n >= 3) e.push_back({n - 1, 0});
  return e;
}

EdgeList cliqueEdges(int n) {
  EdgeList e;
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) e.push_back({i, j});
  return e;
}

EdgeList starEdges(int leaves) {
  EdgeList e;
  for (int i = 1; i <= leaves; i++) e.push_back({0, i});
  return e;
}

EdgeList gridEdges(int rows, int cols) {
  EdgeList e;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) {
      if (c + 1 < cols) e.push_back({r * cols + c, r * cols + c + 1});
      if (r + 1 < rows) e.push_back({r * cols + c, (r + 1) * cols + c});
    }
  return e;
}

EdgeList completeBipartiteEdges(int a, int b) {
  EdgeList e;
  for (int i = 0; i < a; i++)
    for (int j = 0; j < b; j++) e.push_back({i, a + j});
  return e;
}

EdgeList randomEdges(int n, int m, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick(0, n - 1);
  EdgeList e;
  for (int i = 0; i < m; i++) e.push_back({pick(gen), pick(gen)});
  return e;
}

std::string validateParents(const Graph& g, const std::vector<int>& parent, int& height) {
  const int n = g.n;
  if (static_cast<int>(parent.size()) != n) return "wrong size";
  std::vector<int> depth(n, -1);
  std::vector<int> state(n, 0);  // 0 new, 1 on the current path, 2 done
  std::vector<int> path;
  height = 0;
  for (int v = 0; v < n; v++) {
    if (state[v] == 2) continue;
    int x = v;
    path.clear();
    while (x != -1 && state[x] == 0) {
      if (parent[x] < -1 || parent[x] >= n) return "parent out of range";
      state[x] = 1;
      path.push_back(x);
      x = parent[x];
    }
    if (x != -1 && state[x] == 1) return "cycle";
    int d = x == -1 ? 0 : depth[x] + 1;
    for (int i = static_cast<int>(path.size()) - 1; i >= 0; i--) {
      depth[path[i]] = d++;
      state[path[i]] = 2;
      if (depth[path[i]] + 1 > height) height = depth[path[i]] + 1;
    }
  }
  // Ancestor test by walking up from the deeper end: linear in the depth gap.
  for (int u = 0; u < n; u++)
    for (const int* p = g.neighbors[u]; *p != -1; p++) {
      int a = u, b = *p;
      if (a == b) continue;
      if (depth[a] < depth[b]) std::swap(a, b);
      int x = a;
      while (x != -1 && depth[x] > depth[b]) x = parent[x];
      if (x != b) return "edge " + std::to_string(u + 1) + "-" + std::to_string(*p + 1) + " not ancestor-descendant";
    }
  return "";
}

std::vector<int> parentsOf(const std::vector<Node>& nodes) {
  std::vector<int> p(nodes.size(), -1);
  for (size_t i = 0; i < nodes.size(); i++) p[i] = nodes[i].father ? nodes[i].father->vertex : -1;
  return p;
}

void runSearchQuietly(Search& s) {
  std::FILE* const trace = s.trace;
  s.trace = nullptr;
  testDecompose(s);
  s.trace = trace;
}

int bruteForceDepth(int n, const EdgeList& edges) {
  std::vector<uint32_t> adj(static_cast<size_t>(n), 0);
  for (auto [u, v] : edges)
    if (u != v) {
      adj[u] |= 1u << v;
      adj[v] |= 1u << u;
    }
  const uint32_t full = n == 32 ? ~0u : (1u << n) - 1;
  std::vector<int> td(static_cast<size_t>(full) + 1, 0);
  for (uint32_t mask = 1; mask <= full && mask != 0; mask++) {
    // Component of the lowest vertex.
    uint32_t comp = mask & (~mask + 1), grow = comp;
    while (grow != 0) {
      const int v = std::countr_zero(grow);
      grow &= grow - 1;
      const uint32_t add = adj[v] & mask & ~comp;
      comp |= add;
      grow |= add;
    }
    if (comp != mask) {
      td[mask] = std::max(td[comp], td[mask & ~comp]);
      continue;
    }
    int best = INT_MAX;
    for (uint32_t rest = mask; rest != 0; rest &= rest - 1) best = std::min(best, 1 + td[mask & ~(rest & (~rest + 1))]);
    td[mask] = best;
  }
  return td[full];
}

EdgeList randomDensityEdges(int n, double p, std::mt19937& gen) {
  EdgeList e;
  std::bernoulli_distribution coin(p);
  for (int u = 0; u < n; u++)
    for (int v = u + 1; v < n; v++)
      if (coin(gen)) e.push_back({u, v});
  return e;
}

void whileBusy(const std::function<void()>& f) {
  std::atomic<bool> done{false};
  std::thread busy([&done] {
    volatile uint64_t x = 0;
    while (!done.load()) x = x + 1;
  });
  f();
  done = true;
  busy.join();
}
