// Flow engine: its separations of whole graphs and subsets, the flow it leaves,
// the sizes of its best separators on grids, paths and trees, and its score.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures.h"
#include "separators/engine_bed.h"
#include "separators/flowcut.h"
#include "separators/separator.h"

using namespace ranvik::detail;

namespace {

// A graph, fresh contexts of the flow engine and of the flush search on it, and
// the subset S handed to them.
struct Bench : EngineBed {
  SeparatorSearch ss;
  FlowCut flowTables;
  std::vector<int> offsets;  // the table the search lends the flow engine
  FlowContext flow;
  FlushContext flush;
  std::vector<int> list;
  std::vector<int> marker;

  Bench(int n, const EdgeList& edges, unsigned seed)
      : EngineBed(n, edges, cfgFor(seed)), offsets(static_cast<size_t>(n) + 1), flow{env(), flowTables, offsets},
        flush{env(), ss} {
    allocSeparation(ss, tables);
    newSeparator(ss.separator, g.n, ss);
  }
  static Settings cfgFor(unsigned seed) {
    Settings c;
    c.budget.seed = seed;
    return c;
  }

  void useSubset(const std::vector<int>& S) {
    list = S;
    marker.assign(static_cast<size_t>(g.n), -1);
    for (int v : S) marker[v] = 0;
    initializeNbNeighbors(g, tables, list.data(), static_cast<int>(list.size()), marker.data());
  }
  void useAll() {
    std::vector<int> all(static_cast<size_t>(g.n));
    for (int v = 0; v < g.n; v++) all[v] = v;
    useSubset(all);
  }
  int cut(int pairs) {
    return flowCutSeparator(flow, list.data(), static_cast<int>(list.size()), ss.separator, pairs, 0);
  }
  const Separator& result() const { return ss.separator; }
};

std::vector<int> fullNeighbours(const Graph& g, int v) {
  std::vector<int> r;
  for (const int* p = g.neighbors[v]; *p != -1; p++) r.push_back(*p);
  return r;
}

// Whether the subgraph induced by S is connected.
bool connectedSubset(const Graph& g, const std::vector<int>& S) {
  if (S.empty()) return true;
  std::vector<int> in(static_cast<size_t>(g.n), 0), stack = {S[0]};
  for (int v : S) in[v] = 1;
  in[S[0]] = 2;
  size_t seen = 1;
  while (!stack.empty()) {
    int v = stack.back();
    stack.pop_back();
    for (int u : fullNeighbours(g, v))
      if (in[u] == 1) {
        in[u] = 2;
        seen++;
        stack.push_back(u);
      }
  }
  return seen == S.size();
}

// "" when A, B and C partition S, no edge joins A and B, C is empty only for a
// disconnected S, and nbNInABCopy holds each separator vertex's neighbours in A and B.
std::string checkSeparates(const Bench& b) {
  const Graph& g = b.g;
  const Separator& r = b.result();
  std::vector<int> side(static_cast<size_t>(g.n), -1);
  for (int v : b.list) side[v] = 3;
  const Heap* sets[3] = {&r.A, &r.B, &r.C};
  for (int h = 0; h < 3; h++)
    for (int i = 0; i < sets[h]->n; i++) {
      const int v = sets[h]->val[i];
      if (v < 0 || v >= g.n || side[v] != 3) return "vertex " + std::to_string(v) + " outside S or repeated";
      side[v] = h;
    }
  for (int v : b.list)
    if (side[v] == 3) return "vertex " + std::to_string(v) + " of S in no set";
  if (r.A.n == 0 && r.B.n == 0) return "both sides empty";
  for (int i = 0; i < r.A.n; i++)
    for (int u : fullNeighbours(g, r.A.val[i]))
      if (side[u] == 1) return "edge " + std::to_string(r.A.val[i]) + "-" + std::to_string(u) + " joins A and B";
  if (r.C.n == 0 && connectedSubset(g, b.list)) return "empty separator of a connected set";
  for (int i = 0; i < r.C.n; i++) {
    const int v = r.C.val[i];
    int k = 0;
    for (int u : fullNeighbours(g, v)) k += side[u] == 0 || side[u] == 1;
    if (b.tables.nbNInABCopy[v] != k) return "nbNInABCopy of separator vertex " + std::to_string(v) + " is wrong";
  }
  return "";
}

struct Shape {
  const char* name;
  int n;
  EdgeList edges;
};

std::vector<Shape> shapes() {
  EdgeList twoGrids = gridEdges(6, 6);
  for (auto [u, v] : gridEdges(5, 7)) twoGrids.push_back({u + 36, v + 36});
  return {
      {"grid9x9", 81, gridEdges(9, 9)},
      {"grid4x20", 80, gridEdges(4, 20)},
      {"cycle40", 40, cycleEdges(40)},
      {"path50", 50, pathEdges(50)},
      {"star12", 13, starEdges(12)},
      {"k4_9", 13, completeBipartiteEdges(4, 9)},
      {"sparse", 300, randomEdges(300, 420, 11)},       // loops and repeated pairs included
      {"dense", 60, randomEdges(60, 1200, 12)},
      {"twoGrids", 71, twoGrids},
      {"loopsRepeats", 30, [] {
         EdgeList e = cycleEdges(30);
         for (int v = 0; v < 30; v += 3) e.push_back({v, v});
         for (int v = 0; v < 30; v += 4) e.push_back({v, (v + 1) % 30});
         return e;
       }()},
  };
}

TEST(FlowCut, SeparatesWholeGraphsAndSubsets) {
  for (const Shape& sh : shapes())
    for (unsigned seed : {1u, 2u, 3u})
      for (int pairs : {1, 6}) {
        SCOPED_TRACE(std::string(sh.name) + " seed " + std::to_string(seed) + " pairs " + std::to_string(pairs));
        Bench b(sh.n, sh.edges, seed);
        b.useAll();
        if (b.cut(pairs)) {
          EXPECT_EQ(checkSeparates(b), "");
          EXPECT_EQ(checkFlow(b.flow, b.list.data(), static_cast<int>(b.list.size())), "");
        } else {
          EXPECT_TRUE(b.flowTables.lastPairs == 0 || b.flowTables.lastGaveUp) << "no separation although a pair ran";
        }
        // Subsets: every third vertex left out, then the vertices of the first half.
        std::vector<int> some, half;
        for (int v = 0; v < sh.n; v++) {
          if (v % 3 != 0) some.push_back(v);
          if (2 * v < sh.n) half.push_back(v);
        }
        for (const std::vector<int>& S : {some, half}) {
          b.useSubset(S);
          if (!b.cut(pairs)) continue;
          EXPECT_EQ(checkSeparates(b), "");
          EXPECT_EQ(checkFlow(b.flow, b.list.data(), static_cast<int>(b.list.size())), "");
        }
      }
}

TEST(FlowCut, NoSeparationOfCliquesOrTinySets) {
  Bench b(6, cliqueEdges(6), 1);
  b.useAll();
  EXPECT_EQ(b.cut(3), 0);
  b.useSubset({2});
  EXPECT_EQ(b.cut(3), 0);
  Bench p(3, pathEdges(3), 1);
  p.useAll();
  ASSERT_EQ(p.cut(1), 1);
  EXPECT_EQ(checkSeparates(p), "");
  EXPECT_EQ(p.result().C.n, 1);
}

TEST(FlowCut, SmallSeparatorsOfGridsPathsAndTrees) {
  for (int k : {5, 8, 12}) {
    Bench b(k * k, gridEdges(k, k), 4);
    b.useAll();
    ASSERT_EQ(b.cut(20), 1);
    EXPECT_EQ(checkSeparates(b), "");
    EXPECT_LE(b.result().C.n, k + 1) << k << "x" << k << " grid";
  }
  Bench path(200, pathEdges(200), 5);
  path.useAll();
  ASSERT_EQ(path.cut(3), 1);
  EXPECT_EQ(path.result().C.n, 1);
  EXPECT_GE(std::min(path.result().A.n, path.result().B.n), 40) << "a cut near the middle";

  // A random tree (each vertex joined to an earlier one) and a binary tree.
  EdgeList random, binary;
  for (int v = 1; v < 300; v++) {
    random.push_back({v, static_cast<int>(((v * 2654435761u) >> 7) % static_cast<unsigned>(v))});
    binary.push_back({v, (v - 1) / 2});
  }
  for (const EdgeList& tree : {random, binary}) {
    Bench t(300, tree, 6);
    t.useAll();
    ASSERT_EQ(t.cut(5), 1);
    EXPECT_EQ(checkSeparates(t), "");
    EXPECT_EQ(t.result().C.n, 1);
  }
}

// Weighed vertices: on a path whose last vertex weighs 400 (the rest 1 each),
// the sides balance by weight, so both engines cut near that end instead of at
// the middle, where they cut without weights; the separator stays one vertex.
TEST(FlowCut, BothEnginesBalanceTheSidesByWeight) {
  std::vector<int> weight(200, 1);
  weight[199] = 400;
  for (bool weighed : {false, true}) {
    for (int engine = 0; engine < 2; engine++) {
      SCOPED_TRACE(std::string(engine == 0 ? "flow engine" : "flush search") + (weighed ? ", weighed" : ""));
      Bench b(200, pathEdges(200), 7);
      if (weighed) b.flow.weight = b.flush.weight = weight.data();
      b.useAll();
      const int count = static_cast<int>(b.list.size());
      if (engine == 0)
        ASSERT_EQ(b.cut(3), 1);
      else
        ASSERT_EQ(searchSeparator(b.flush, b.list.data(), count, b.ss.separator, 3, 21, 0), 1);
      EXPECT_EQ(checkSeparates(b), "");
      ASSERT_EQ(b.result().C.n, 1);
      const int at = b.result().C.val[0];
      if (weighed)
        EXPECT_GE(at, 150) << "the light side holds most of the path";
      else
        EXPECT_TRUE(at >= 60 && at <= 140) << at;
    }
  }
}

// A grid's balanced cuts are about its side, above the cap of 6 log2 of its size
// (86 for 150 x 150): the pair gives up, and once its flow is past a quarter of
// the cap with every cut still cutting off a small corner, it gives up there.
TEST(FlowCut, GivesUpOnGridsAtAQuarterOfTheCap) {
  const int k = 150;
  Bench b(k * k, gridEdges(k, k), 7);
  b.useAll();
  EXPECT_EQ(b.cut(1), 0);
  EXPECT_TRUE(b.flowTables.lastGaveUp);
  const int cap = static_cast<int>(6.0 * std::log2(static_cast<double>(k * k)));
  EXPECT_GT(4 * b.flowTables.lastFlow, cap);
  EXPECT_LE(4 * b.flowTables.lastFlow, cap + 4);
}

// A hurried first tree's set that has taken its share of the time: a first pair
// ends and gives up (the set goes to the flush search); the same set in time is cut.
TEST(FlowCut, OverdueSetGivesUpItsFirstPair) {
  for (bool overdue : {false, true}) {
    Bench b(1600, gridEdges(40, 40), 4);
    b.useAll();
    b.overdue = overdue;
    EXPECT_EQ(b.cut(3), overdue ? 0 : 1) << overdue;
    EXPECT_EQ(b.flowTables.lastGaveUp, overdue);
  }
}

TEST(FlowCut, SameSeedSameSeparator) {
  auto run = [](unsigned seed) {
    Bench b(300, randomEdges(300, 450, 21), seed);
    b.useAll();
    b.cut(4);
    std::vector<int> out;
    for (const Heap* h : {&b.result().A, &b.result().B, &b.result().C}) {
      out.push_back(-1);
      out.insert(out.end(), h->val, h->val + h->n);
    }
    return out;
  };
  EXPECT_EQ(run(9), run(9));
}

// The flow engine and the flush search work on the same tables (each sets up
// anew for each set the entries it reads): a call of one on a set must leave
// nothing that changes what the other finds on the next set. Each case
// runs the second method on S2 after the first on S1, and on a twin search
// with the same neighbour order and generator that skipped the first call. A
// set the flow engine gives up on goes to the flush search as it is, without a
// new preparation: the last case runs the flush search on S1 itself (the flush
// records, which hold the counts in S too, are the flow engine's tables).
TEST(FlowCut, SharedTablesCarryNothingBetweenTheTwoSearches) {
  enum Method { kFlow, kFlush };
  struct Case {
    const char* name;
    Method first, second;
    int n;
    EdgeList edges;
    bool sameSet = false;
  };
  const std::vector<Case> cases = {
      {"flow then flush, grid", kFlow, kFlush, 120, gridEdges(10, 12)},
      {"flush then flow, grid", kFlush, kFlow, 120, gridEdges(10, 12)},
      {"flow then flush, random", kFlow, kFlush, 120, randomEdges(120, 260, 5)},
      {"flush then flow, random", kFlush, kFlow, 120, randomEdges(120, 260, 5)},
      {"flow then flow, random", kFlow, kFlow, 120, randomEdges(120, 260, 5)},
      {"flow then flush, same set", kFlow, kFlush, 120, randomEdges(120, 260, 5), true},
  };
  auto call = [](Bench& b, Method m) {
    if (m == kFlow) return b.cut(3);
    return searchSeparator(b.flush, b.list.data(), static_cast<int>(b.list.size()), b.ss.separator, 3, 11, 0);
  };
  auto record = [](const Bench& b) {
    std::vector<int> out;
    for (const Heap* h : {&b.result().A, &b.result().B, &b.result().C}) {
      out.push_back(-1);
      out.insert(out.end(), h->val, h->val + h->n);
    }
    for (int i = 0; i < b.result().C.n; i++) out.push_back(b.tables.nbNInABCopy[b.result().C.val[i]]);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> second;
    for (int v = c.sameSet ? 0 : c.n / 4; v < c.n; v++) second.push_back(v);
    Bench used(c.n, c.edges, 3), fresh(c.n, c.edges, 3);
    used.useAll();
    fresh.useAll();
    ASSERT_EQ(call(used, c.first), 1);
    if (!c.sameSet) used.useSubset(second);
    fresh.useSubset(second);
    used.rng.seed(8);
    fresh.rng.seed(8);
    ASSERT_EQ(call(used, c.second), 1);
    ASSERT_EQ(call(fresh, c.second), 1);
    EXPECT_EQ(record(used), record(fresh));
  }
}

TEST(FlowCut, ScoreFavoursBalanceAndSmallCuts) {
  // The height estimate: a cut of 1 at the middle of 1000 beats one at the end;
  // one more separator vertex that halves the larger side pays.
  EXPECT_LT(flowScore(1, 1000, 499, 500, 1, 0), flowScore(1, 1000, 10, 989, 1, 0));
  EXPECT_LT(flowScore(1, 1000, 450, 500, 11, 0), flowScore(1, 1000, 100, 890, 10, 0));
  EXPECT_NEAR(flowScore(1, 100, 50, 50, 0, 0), 0.0, 1e-12);
  EXPECT_TRUE(std::isinf(flowScore(1, 100, 0, 99, 1, 0)));
  // The ratio: sides below the least admitted come after every admitted one.
  EXPECT_DOUBLE_EQ(flowScore(0, 100, 40, 50, 9, 5), 0.25);
  EXPECT_GT(flowScore(0, 100, 4, 95, 0, 5), flowScore(0, 100, 40, 50, 30, 5));
}

}  // namespace
