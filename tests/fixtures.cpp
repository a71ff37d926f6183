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
#include <unordered_set>

#include "construct/decompose.h"
#include "construct/greedy.h"
#include "run/runloop.h"
#include "run/schedule.h"
#include "construct/workspace.h"
#include "exact/exact.h"
#include "io/lire.h"

using namespace ranvik::detail;

// Vertices go from 0-based pairs to the 1-based numbers of the text. The header counts list
// entries, so a repeated edge or a self-loop counts too. pathEdges(3) gives "p tdp 3 2", then "1
// 2" and "2 3".
std::string graphText(int n, const EdgeList& edges) {
  std::ostringstream os;
  os << "p tdp " << n << " " << edges.size() << "\n";
  for (auto [u, v] : edges) os << u + 1 << " " << v + 1 << "\n";
  return os.str();
}

// Goes through the text reader rather than filling a Graph by hand, so test graphs are built the
// way read ones are.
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
  // Below three vertices the closing edge would repeat 0-1 or become a self-loop.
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
      // Only the right and lower neighbours are linked, so each edge appears once: a 2 x 3 grid
      // gets 4 horizontal and 3 vertical edges.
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

// Self-loops and repeated pairs can occur, so m is the length of the list, not the number of
// distinct edges. Needs n >= 1 once m > 0, as the range 0 to n - 1 must not be empty.
EdgeList randomEdges(int n, int m, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick(0, n - 1);
  EdgeList e;
  for (int i = 0; i < m; i++) e.push_back({pick(gen), pick(gen)});
  return e;
}

// The first pass finds depths and cycles, the second tests the edges against those depths. height
// is untouched on a wrong size, and is meaningful only when "" is returned.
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
    // The climb stops at a root, at a vertex finished earlier, or at one on this very path.
    // Finished vertices are not walked again, so the pass is linear in n.
    while (x != -1 && state[x] == 0) {
      if (parent[x] < -1 || parent[x] >= n) return "parent out of range";
      state[x] = 1;
      path.push_back(x);
      x = parent[x];
    }
    // Completed paths are marked 2 before the next climb, so a 1 here can only belong to the
    // current path.
    if (x != -1 && state[x] == 1) return "cycle";
    // Depths are handed out from the top of the path down. With parents {1, 2, -1} the path is 0,
    // 1, 2 and d starts at 0: vertex 2 gets 0, vertex 1 gets 1, vertex 0 gets 2, and the height is
    // 3.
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
      // At equal depths no climb happens, so two distinct vertices on one level are reported at
      // once.
      if (depth[a] < depth[b]) std::swap(a, b);
      int x = a;
      while (x != -1 && depth[x] > depth[b]) x = parent[x];
      if (x != b) return "edge " + std::to_string(u + 1) + "-" + std::to_string(*p + 1) + " not ancestor-descendant";
    }
  return "";
}

// Entry i describes nodes[i], so the table is indexed by vertex only while each node sits at its
// own vertex number.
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
  // Shifting a 32-bit value by 32 is undefined, hence the separate case.
  const uint32_t full = n == 32 ? ~0u : (1u << n) - 1;
  std::vector<int> td(static_cast<size_t>(full) + 1, 0);
  // Removing vertices always gives a smaller number, so increasing order has every needed entry
  // ready. The test against 0 ends the loop if mask wraps around.
  for (uint32_t mask = 1; mask <= full && mask != 0; mask++) {
    // Component of the lowest vertex.
    uint32_t comp = mask & (~mask + 1), grow = comp;
    while (grow != 0) {
      const int v = std::countr_zero(grow);
      grow &= grow - 1;
      // Leaving out what comp already holds lets each vertex enter grow once, so the flood ends.
      const uint32_t add = adj[v] & mask & ~comp;
      comp |= add;
      grow |= add;
    }
    if (comp != mask) {
      td[mask] = std::max(td[comp], td[mask & ~comp]);
      continue;
    }
    int best = INT_MAX;
    // Each pass tries the lowest remaining bit as root. For the path 0-1-2, removing vertex 1
    // leaves mask 101, whose two single vertices have depth 1, so the best is 2.
    for (uint32_t rest = mask; rest != 0; rest &= rest - 1) best = std::min(best, 1 + td[mask & ~(rest & (~rest + 1))]);
    td[mask] = best;
  }
  return td[full];
}

namespace {

// A graph on at most 11 vertices as the bits of its pairs: pair (i, j), i < j,
// at bit j (j - 1) / 2 + i, so that a new vertex appends its pairs.
using PairCode = uint64_t;

// Symmetric in its arguments, which must differ: (1, 3) and (3, 1) both give 3 + 1 = 4, while (2,
// 2) would collide with (0, 3).
int pairBit(int i, int j) { return i < j ? j * (j - 1) / 2 + i : i * (i - 1) / 2 + j; }

// The vertices' colours after refinement: degree first, then the colour with
// the sorted colours of the neighbours, until the classes stop splitting.
std::vector<int> refinedColours(const std::vector<uint32_t>& adj) {
  const int n = static_cast<int>(adj.size());
  std::vector<int> colour(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) colour[v] = std::popcount(adj[v]);
  for (int classes = 0;;) {
    std::vector<std::vector<int>> key(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) {
      // With the old colour first in the key, classes can split but never merge.
      key[v].push_back(colour[v]);
      std::vector<int> around;
      for (uint32_t x = adj[v]; x != 0; x &= x - 1) around.push_back(colour[std::countr_zero(x)]);
      std::sort(around.begin(), around.end());
      key[v].insert(key[v].end(), around.begin(), around.end());
    }
    std::vector<std::vector<int>> sorted = key;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // A colour is the rank of its key among the distinct keys, so it depends on the structure and
    // not on the vertex numbers. On a path of three the keys are {1,2}, {2,1,1}, {1,2} and the
    // colours 0, 1, 0.
    for (int v = 0; v < n; v++)
      colour[v] = static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), key[v]) - sorted.begin());
    // The class count never falls, so an equal count means that no class was split.
    if (static_cast<int>(sorted.size()) == classes) return colour;
    classes = static_cast<int>(sorted.size());
  }
}

// The least code of the graph over the orderings of its vertices by colour
// (any order within a colour).
PairCode canonicalCode(const std::vector<uint32_t>& adj) {
  const int n = static_cast<int>(adj.size());
  const std::vector<int> colour = refinedColours(adj);
  std::vector<int> order(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) order[v] = v;
  std::sort(order.begin(), order.end(), [&](int a, int b) { return colour[a] < colour[b]; });
  std::vector<std::pair<int, int>> cells;  // [begin, end) of each colour in order
  for (int i = 0; i < n;) {
    int j = i;
    while (j < n && colour[order[j]] == colour[order[i]]) j++;
    cells.push_back({i, j});
    i = j;
  }
  PairCode best = ~PairCode{0};
  // Every ordering within the cells, by next_permutation on each cell in turn.
  for (auto& c : cells) std::sort(order.begin() + c.first, order.begin() + c.second);
  for (;;) {
    PairCode code = 0;
    for (int j = 1; j < n; j++)
      for (int i = 0; i < j; i++)
        if ((adj[order[i]] >> order[j]) & 1u) code |= PairCode{1} << pairBit(i, j);
    best = std::min(best, code);
    size_t c = 0;
    // Works like an odometer: an exhausted cell returns to ascending order and the step carries to
    // the next cell. Cells of 2 and 3 vertices give 12 orderings.
    while (c < cells.size() &&
           !std::next_permutation(order.begin() + cells[c].first, order.begin() + cells[c].second))
      c++;
    if (c == cells.size()) return best;
  }
}

}  // namespace

std::vector<EdgeList> graphsUpToIsomorphism(int n) {
  std::vector<PairCode> classes{0};  // the graph on no vertex
  for (int size = 1; size <= n; size++) {
    std::unordered_set<PairCode> seen;
    std::vector<PairCode> next;
    // Deleting the last vertex of any graph leaves one isomorphic to some base, so trying every
    // neighbour set of the new vertex reaches every class. For three vertices, 2 bases times 4
    // sets give 8 candidates and 4 classes.
    for (PairCode base : classes)
      for (uint32_t around = 0; around < (1u << (size - 1)); around++) {
        PairCode code = base;
        for (int i = 0; i < size - 1; i++)
          if ((around >> i) & 1u) code |= PairCode{1} << pairBit(i, size - 1);
        std::vector<uint32_t> adj(static_cast<size_t>(size), 0);
        for (int j = 1; j < size; j++)
          for (int i = 0; i < j; i++)
            if ((code >> pairBit(i, j)) & 1u) {
              adj[i] |= 1u << j;
              adj[j] |= 1u << i;
            }
        const PairCode canon = canonicalCode(adj);
        // Results follow the order of discovery, not the hash set's order, which keeps the list
        // reproducible.
        if (seen.insert(canon).second) next.push_back(canon);
      }
    classes.swap(next);
  }
  std::vector<EdgeList> graphs;
  for (PairCode code : classes) {
    EdgeList e;
    for (int j = 1; j < n; j++)
      for (int i = 0; i < j; i++)
        if ((code >> pairBit(i, j)) & 1u) e.push_back({i, j});
    graphs.push_back(e);
  }
  return graphs;
}

// Draws from the caller's generator and advances it, so successive calls give different graphs.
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
    // volatile keeps the counting from being optimised away.
    volatile uint64_t x = 0;
    while (!done.load()) x = x + 1;
  });
  f();
  // Must come before the join, which would otherwise wait for a loop that never ends.
  done = true;
  busy.join();
}

EdgeList edgesOf(const Graph& g) {
  EdgeList e;
  // Neighbour lists end at -1. Keeping only the larger neighbour drops the second direction of an
  // edge and any self-loop.
  for (int v = 0; v < g.n; v++)
    for (const int* p = g.neighbors[v]; *p != -1; p++)
      if (v < *p) e.push_back({v, *p});
  return e;
}

int rootFirstDepth(const Graph& g) {
  std::vector<int> all(static_cast<size_t>(g.n));
  for (int v = 0; v < g.n; v++) all[v] = v;
  ExactSolver solver(1 << 24);
  solver.load(g, all.data(), g.n);
  // No forest on n vertices is higher than n, so n + 1 lies above every possible height.
  const ExactOutcome out = solver.solve(g.n + 1, INT64_MAX / 2);
  return out.complete ? out.height : -1;
}
