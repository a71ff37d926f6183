// The incremental maximum flow of a terminal pair: after the start and after
// every pierce, the flow is a maximum one (its value is the least vertex cut
// between the terminal sides, found here by a plain augmenting-path flow), and
// both cuts the reachable sets give separate the sides with that many vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "separators/flowpair.h"

using namespace ranvik::detail;

namespace {

// The engine's tables for the whole of a small graph, numbered as it is.
struct PairBed {
  int n;
  FlowCut f;
  std::vector<int> off, states, vertices, cutS, cutT, distS, distT;
  std::vector<int> researched;  // the sides announced before a new search
  Rng rng;

  PairBed(const Graph& g, uint64_t seed) : n(g.n) {
    off.assign(static_cast<size_t>(n) + 1, 0);
    for (int v = 0; v < n; v++) {
      off[v] = static_cast<int>(f.adj.size());
      for (const int* p = g.neighbors[v]; *p != -1; p++)
        if (*p != v) f.adj.push_back(*p);
    }
    off[n] = static_cast<int>(f.adj.size());
    f.n = n;
    f.nodes.assign(static_cast<size_t>(n), FlowCut::Node{});
    states.assign(6 * static_cast<size_t>(n), 0);
    vertices.assign(2 * static_cast<size_t>(n), 0);
    cutS.assign(static_cast<size_t>(n), 0);
    cutT.assign(static_cast<size_t>(n), 0);
    distS.assign(static_cast<size_t>(n), 0);
    distT.assign(static_cast<size_t>(n), 0);
    f.off = off.data();
    f.parentF = states.data();
    f.parentB = f.parentF + 2 * n;
    f.queue = f.parentB + 2 * n;
    f.local = vertices.data();
    f.glob = f.local + n;
    for (int v = 0; v < n; v++) f.local[v] = f.glob[v] = v;
    f.cutS.data = cutS.data();
    f.cutT.data = cutT.data();
    f.distS = distS.data();
    f.distT = distT.data();
    rng.seed(seed);
  }
  static void hook(void* bed, int side) { static_cast<PairBed*>(bed)->researched.push_back(side); }
};

// The least number of vertices outside the terminals whose removal leaves no
// path from a source to a target: a unit flow per vertex, by augmenting paths
// over in- and out-states.
int leastVertexCut(const PairBed& b, const FlowPair& p) {
  const int n = b.n, sink = 2 * n, source = 2 * n + 1, m = 2 * n + 2;
  std::vector<std::vector<int>> cap(m, std::vector<int>(m, 0));
  const int big = n + 1;
  for (int v = 0; v < n; v++) {
    cap[2 * v][2 * v + 1] = p.isSrc(v) || p.isTgt(v) ? big : 1;
    for (int j = b.off[v]; j < b.off[v + 1]; j++) cap[2 * v + 1][2 * b.f.adj[j]] = big;
    if (p.isSrc(v)) cap[source][2 * v] = big;
    if (p.isTgt(v)) cap[2 * v + 1][sink] = big;
  }
  int flow = 0;
  for (;;) {
    std::vector<int> from(m, -1);
    std::deque<int> q = {source};
    from[source] = source;
    while (!q.empty() && from[sink] == -1) {
      const int x = q.front();
      q.pop_front();
      for (int y = 0; y < m; y++)
        if (from[y] == -1 && cap[x][y] > 0) {
          from[y] = x;
          q.push_back(y);
        }
    }
    if (from[sink] == -1) return flow;
    for (int y = sink; y != source; y = from[y]) {
      cap[from[y]][y]--;
      cap[y][from[y]]++;
    }
    flow++;
  }
}

// "" when removing the cut of the given side leaves no path from a source to a
// target and the cut has the given size; the cut of side 0: the vertices whose
// in-state is in R_s and out-state is not; of side 1: out-state in R_t, in-state not.
std::string checkCut(const PairBed& b, const FlowPair& p, int side, int size) {
  const int n = b.n;
  std::vector<char> cut(n, 0);
  int k = 0;
  for (int v = 0; v < n; v++) {
    cut[v] = side == 0 ? p.inRS(2 * v) && !p.inRS(2 * v + 1) : p.inRT(2 * v + 1) && !p.inRT(2 * v);
    if (cut[v] && (p.isSrc(v) || p.isTgt(v))) return "terminal " + std::to_string(v) + " in the cut";
    k += cut[v];
  }
  if (k != size) return "cut of " + std::to_string(k) + " vertices, flow " + std::to_string(size);
  std::vector<char> seen(n, 0);
  std::vector<int> stack;
  for (int v = 0; v < n; v++)
    if (p.isSrc(v)) {
      seen[v] = 1;
      stack.push_back(v);
    }
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    if (p.isTgt(v)) return "vertex " + std::to_string(v) + ", a target, reached around the cut";
    for (int j = b.off[v]; j < b.off[v + 1]; j++) {
      const int w = b.f.adj[j];
      if (!seen[w] && !cut[w]) {
        seen[w] = 1;
        stack.push_back(w);
      }
    }
  }
  return "";
}

// A vertex of the given side's cut list that may be pierced (not stale, and no
// neighbour of a terminal of the other side), at random; -1 for none.
int pierceable(const PairBed& b, const FlowPair& p, int side, std::mt19937& gen) {
  std::vector<int> options;
  const FlowCut::VertexList& list = side == 0 ? b.f.cutS : b.f.cutT;
  for (size_t i = 0; i < list.count; i++) {
    const int v = list.data[i];
    if (side == 0 ? p.inRS(2 * v + 1) : p.inRT(2 * v)) continue;
    bool nextToOther = false;
    for (int j = b.off[v]; j < b.off[v + 1]; j++) nextToOther |= side == 0 ? p.isTgt(b.f.adj[j]) : p.isSrc(b.f.adj[j]);
    if (!nextToOther && !p.isSrc(v) && !p.isTgt(v)) options.push_back(v);
  }
  if (options.empty()) return -1;
  return options[gen() % options.size()];
}

TEST(FlowPair, FlowIsMaximumAfterTheStartAndEveryPierce) {
  std::mt19937 gen(41);
  int pierces = 0, researched = 0;
  for (int trial = 0; trial < 150; trial++) {
    const int n = 4 + static_cast<int>(gen() % 30);
    EdgeList edges;
    switch (trial % 3) {
      case 0:
        edges = randomEdges(n, n + static_cast<int>(gen() % (2 * n)), static_cast<unsigned>(gen()));
        break;
      case 1:
        edges = gridEdges(2 + n / 6, 6);
        edges.erase(std::remove_if(edges.begin(), edges.end(),
                                   [n](auto e) { return e.first >= n || e.second >= n; }),
                    edges.end());
        break;
      default:
        edges = cycleEdges(n);
        for (auto e : randomEdges(n, n / 3, static_cast<unsigned>(gen()))) edges.push_back(e);
    }
    Graph g = makeGraph(n, edges, false);
    PairBed b(g, gen());
    FlowPair p(b.f, n, b.rng, &PairBed::hook, &b);
    SCOPED_TRACE("trial " + std::to_string(trial) + " n=" + std::to_string(n));
    if (!p.start()) continue;
    for (int step = 0;; step++) {
      const int flow = p.inS() - p.outS();
      ASSERT_EQ(flow, leastVertexCut(b, p)) << "step " << step;
      ASSERT_EQ(p.outT() - p.inT(), flow) << "step " << step;
      ASSERT_EQ(checkCut(b, p, 0, flow), "") << "step " << step;
      ASSERT_EQ(checkCut(b, p, 1, flow), "") << "step " << step;
      const int side = static_cast<int>(gen() % 2);
      int v = pierceable(b, p, side, gen);
      int s = side;
      if (v < 0) v = pierceable(b, p, s = 1 - side, gen);
      if (v < 0) break;
      p.pierce(s, v);
      pierces++;
    }
    researched += static_cast<int>(b.researched.size());
    for (int side : b.researched) EXPECT_TRUE(side == 0 || side == 1);
  }
  EXPECT_GT(pierces, 300);
  EXPECT_GT(researched, 0) << "some pierce opened a path and a side was searched anew";
}

TEST(FlowPair, NoPairWhereEveryVertexSeesItsComponent) {
  // In a clique every two vertices are adjacent: no pair starts. A star's
  // leaves lie at distance 2 and start a pair whose cut is the centre.
  Graph clique = makeGraph(6, cliqueEdges(6), false);
  PairBed c(clique, 1);
  FlowPair pc(c.f, 6, c.rng, &PairBed::hook, &c);
  EXPECT_FALSE(pc.start());
  Graph star = makeGraph(7, starEdges(6), false);
  PairBed s(star, 2);
  FlowPair ps(s.f, 7, s.rng, &PairBed::hook, &s);
  ASSERT_TRUE(ps.start());
  EXPECT_EQ(ps.inS() - ps.outS(), 1);
  EXPECT_EQ(checkCut(s, ps, 0, 1), "");
}

TEST(FlowPair, PierceStopsOnceTheFlowPassesTheCap) {
  // s - a1..a20 - x - t: one unit of flow, and x the cut on t's side. Piercing
  // x onto t's side opens a path through every a: the flow becomes 20, each
  // unit followed by a search of the other side's whole reachable set anew.
  // Capped at 3, the pierce ends as soon as the flow passes 3 and says so.
  const int k = 20, s = 0, x = k + 1, t = k + 2, n = k + 3;
  EdgeList edges = {{x, t}};
  for (int i = 1; i <= k; i++) {
    edges.push_back({s, i});
    edges.push_back({i, x});
  }
  const Graph g = makeGraph(n, edges, false);
  int orientations[2] = {0, 0};  // t the target, t the source
  for (uint64_t seed = 1; seed < 400 && (orientations[0] == 0 || orientations[1] == 0); seed++) {
    for (const int cap : {INT_MAX, 3}) {
      PairBed b(g, seed);
      FlowPair p(b.f, n, b.rng, &PairBed::hook, &b);
      p.setFlowCap(cap);
      ASSERT_TRUE(p.start());
      const bool tTarget = p.isSrc(s) && p.isTgt(t), tSource = p.isTgt(s) && p.isSrc(t);
      if (!tTarget && !tSource) break;
      SCOPED_TRACE("seed " + std::to_string(seed) + (tTarget ? ", t the target" : ", t the source"));
      ASSERT_EQ(p.inS() - p.outS(), 1);
      ASSERT_EQ(checkCut(b, p, tTarget ? 1 : 0, 1), "");
      b.researched.clear();
      p.pierce(tTarget ? 1 : 0, x);
      if (cap == INT_MAX) {
        EXPECT_FALSE(p.overCap());
        EXPECT_EQ(p.inS() - p.outS(), k);
        EXPECT_EQ(checkCut(b, p, 0, k), "");
        EXPECT_EQ(checkCut(b, p, 1, k), "");
        EXPECT_EQ(b.researched.size(), static_cast<size_t>(k - 1));
      } else {
        EXPECT_TRUE(p.overCap());
        EXPECT_EQ(b.researched.size(), static_cast<size_t>(cap - 1)) << "no search after the unit past the cap";
        orientations[tTarget ? 0 : 1]++;
      }
    }
  }
  EXPECT_GT(orientations[0], 0);
  EXPECT_GT(orientations[1], 0);
}

}  // namespace
