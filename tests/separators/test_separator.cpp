// Separator search: preparation of a subset, the orders of C, the scores, the
// invariants of the flushes, the rebuilt best separation and whole searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "run/search.h"
#include "separators/engine_bed.h"
#include "separators/separator.h"

namespace {

// Sets one field of the flush records of vertices 0, 1, ... to the given values.
void setField(SeparatorSearch& ss, int field, std::initializer_list<int> values) {
  int v = 0;
  for (int x : values) flushRecord(ss.records, v++)[field] = x;
}

Settings settings(int runs, int flushes) {
  Settings c;
  c.seed = 1;
  c.nbRunsSeparation = runs;
  c.nbFlushes = flushes;
  return c;
}

// A graph, a fresh flush search on it and the subset S being split.
struct Bench : EngineBed {
  SeparatorSearch ss;
  FlushContext s;
  std::vector<int> list;    // S
  std::vector<int> marker;  // -1 for the vertices outside S

  Bench(int n, const EdgeList& edges, const Settings& cfg) : EngineBed(n, edges, cfg), s{env(), ss} {
    allocSeparation(ss, tables);
    newSeparator(ss.separator, g.n, ss);
    for (int v = 0; v < g.n; v++) flushRecord(ss.records, v)[kPriority] = v;
    std::vector<int> all(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) all[v] = v;
    useSubset(all);
  }

  int useSubset(const std::vector<int>& S) {
    list = S;
    marker.assign(static_cast<size_t>(g.n), -1);
    for (int v : S) marker[v] = 0;
    return initializeNbNeighbors(g, tables, list.data(), static_cast<int>(list.size()), marker.data());
  }
  int search(int depth = 0) {
    return searchSeparator(s, list.data(), static_cast<int>(list.size()), ss.separator, cfg.nbRunsSeparation,
                           cfg.nbFlushes, depth);
  }
  std::vector<int> nbr(int v) const {
    std::vector<int> r;
    for (const int* p = g.neighbors[v]; *p != -1; p++) r.push_back(*p);
    return r;
  }
};

// Side of each vertex in a result (only sizes and val count there): 0 A, 1 B, 2 C,
// -1 outside S. "" when A, B and C partition S, no edge joins A and B, and
// nbNInABCopy holds each separator vertex's neighbours in A and B.
std::string checkResult(const Bench& b, const Separator& r, std::vector<int>* sideOut = nullptr) {
  std::vector<int> side(static_cast<size_t>(b.g.n), -1);
  for (int v : b.list) side[v] = 3;
  const Heap* sets[3] = {&r.A, &r.B, &r.C};
  for (int h = 0; h < 3; h++)
    for (int i = 0; i < sets[h]->n; i++) {
      int v = sets[h]->val[i];
      if (v < 0 || v >= b.g.n || side[v] != 3) return "vertex " + std::to_string(v) + " outside S or repeated";
      side[v] = h;
    }
  for (int v : b.list)
    if (side[v] == 3) return "vertex " + std::to_string(v) + " of S in no set";
  for (int i = 0; i < r.A.n; i++)
    for (int u : b.nbr(r.A.val[i]))
      if (side[u] == 1) return "edge " + std::to_string(r.A.val[i]) + "-" + std::to_string(u) + " joins A and B";
  for (int i = 0; i < r.C.n; i++) {
    int v = r.C.val[i], k = 0;
    for (int u : b.nbr(v)) k += side[u] == 0 || side[u] == 1;
    if (b.tables.nbNInABCopy[v] != k) return "nbNInABCopy of separator vertex " + std::to_string(v) + " is wrong";
  }
  if (sideOut) *sideOut = side;
  return "";
}

// Random edges with repeats but without self-loops (the edge counts are exact then).
EdgeList loopFreeEdges(int n, int m, unsigned seed) {
  EdgeList e;
  for (auto [u, v] : randomEdges(n, m, seed))
    if (u != v) e.push_back({u, v});
  return e;
}

TEST(InitializeNbNeighbors, MovesNeighboursInSToTheFrontInOrder) {
  // Vertex 0's array is 4, 3, 2, 1 (reverse of the input order).
  Bench b(5, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, settings(1, 1));
  EXPECT_EQ(b.nbr(0), (std::vector<int>{4, 3, 2, 1})) << "all in S: unchanged";
  EXPECT_EQ(b.tables.nbNeighborsInS[0], 4);
  EXPECT_EQ(b.tables.nbEdgesInS, 4);

  EXPECT_EQ(b.useSubset({0, 1, 3}), 2);
  std::vector<int> a = b.nbr(0);
  EXPECT_EQ(std::vector<int>(a.begin(), a.begin() + 2), (std::vector<int>{3, 1}));
  EXPECT_EQ(std::multiset<int>(a.begin(), a.end()), (std::multiset<int>{1, 2, 3, 4}));
  EXPECT_EQ(b.tables.nbNeighborsInS[0], 2);
  EXPECT_EQ(b.tables.nbNeighborsInS[1], 1);

  b.useSubset({1, 2});
  EXPECT_EQ(b.tables.nbNeighborsInS[1], 0) << "no neighbour in S";
}

TEST(InitializeNbNeighbors, CountsEntriesWithRepeats) {
  Bench clique(6, cliqueEdges(6), settings(1, 1));
  EXPECT_EQ(clique.tables.nbEdgesInS, 15);
  // A repeated pair counts twice, a loop gives its vertex two entries.
  Bench b(3, {{0, 1}, {1, 0}, {2, 2}}, settings(1, 1));
  EXPECT_EQ(b.tables.nbNeighborsInS[0], 2);
  EXPECT_EQ(b.tables.nbNeighborsInS[2], 2);
  EXPECT_EQ(b.tables.nbEdgesInS, 3);
}

TEST(SeparatorOrders, CompareTable) {
  struct Case {
    int ax, bx, px, ay, by, py, expected;
  };
  // a: neighbours on the receiving side, b: on the sending side, p: priority.
  const Case cases[] = {
      {1, 0, 0, 1, 0, 5, 1},  // no sending neighbours, equal receiving: 1 (no priority tie-break)
      {2, 0, 0, 3, 0, 0, 0},  {3, 0, 0, 2, 0, 0, 1},  // no sending neighbours: more receiving first
      {0, 0, 0, 9, 1, 9, 1},  {9, 1, 9, 0, 0, 0, 0},  // no sending neighbour beats any
      {0, 1, 0, 5, 2, 5, 1},  {5, 2, 5, 0, 1, 0, 0},  // fewer sending neighbours first
      {2, 1, 0, 1, 1, 9, 1},  {1, 1, 9, 2, 1, 0, 0},  // then more receiving neighbours
      {1, 1, 7, 1, 1, 3, 1},  {1, 1, 3, 1, 1, 7, 0},  // then higher priority
      {1, 1, 4, 1, 1, 4, 0},                          // a full tie with sending neighbours: 0
  };
  Bench b(2, {}, settings(1, 1));
  auto& ss = b.ss;
  for (const Case& c : cases) {
    setField(ss, kPriority, {c.px, c.py});
    setField(ss, kInA, {c.ax, c.ay});
    setField(ss, kInB, {c.bx, c.by});
    EXPECT_EQ(compareCVerticesFlushBtoA(&ss, 0, 1), c.expected)
        << "B to A: a " << c.ax << "/" << c.ay << " b " << c.bx << "/" << c.by << " p " << c.px << "/" << c.py;
    setField(ss, kInA, {c.bx, c.by});
    setField(ss, kInB, {c.ax, c.ay});
    EXPECT_EQ(compareCVerticesFlushAtoB(&ss, 0, 1), c.expected)
        << "A to B: a " << c.ax << "/" << c.ay << " b " << c.bx << "/" << c.by << " p " << c.px << "/" << c.py;
  }
  setField(ss, kInA, {2, 2});
  setField(ss, kInB, {0, 0});
  EXPECT_EQ(compareCVerticesFlushBtoA(&ss, 0, 0), 1) << "a vertex against itself";
  // The sending side: fewer neighbours there, then more in S, then the later turn.
  setField(ss, kInS, {4, 4});
  setField(ss, kTurn, {3, 8});
  EXPECT_EQ(isSmallerNeighborsInA(&ss, 0, 1), 0) << "equal counts: later turn first";
  EXPECT_EQ(isSmallerNeighborsInA(&ss, 1, 0), 1);
  EXPECT_EQ(isSmallerNeighborsInB(&ss, 0, 1), 0);
  setField(ss, kInS, {5, 4});
  EXPECT_EQ(isSmallerNeighborsInA(&ss, 0, 1), 1) << "more neighbours in S outweighs the turn";
  setField(ss, kInB, {1, 0});
  EXPECT_EQ(isSmallerNeighborsInB(&ss, 1, 0), 1) << "fewer on the sending side outweighs the rest";
  EXPECT_EQ(isSmallerNeighborsInB(&ss, 0, 1), 0);
}

TEST(SeparatorOrders, TiedVertexWithoutSendingNeighboursRisesPastItsParent) {
  Bench b(2, {}, settings(1, 1));
  auto& ss = b.ss;
  setField(ss, kInA, {1, 1});
  setField(ss, kInB, {0, 0});
  Heap& C = ss.separator.C;
  heapInsert(0, C);
  heapInsert(1, C);
  EXPECT_EQ(C.val[0], 1);
}

TEST(EvalSep, ScoreTable) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int mode, a, b, c, eA, eB, flag;
    double expected;
  };
  // sizeMin 5, nbEdgesInS 40, coeffHeightNbEdges 2.
  const Case cases[] = {
      {2, 10, 20, 3, 0, 0, 1, 2.5},        {2, 20, 10, 3, 0, 0, 0, 2.5},
      {0, 8, 8, 1, 0, 0, 1, 4.0},          {3, 8, 8, 1, 0, 0, 1, 4.0},
      {3, 8, 8, 0, 0, 0, 1, 4.0},          {0, 4, 4, 0, 0, 0, 1, 8.0},
      {4, 6, 9, 0, 0, 0, 1, 1.0},          {1, 6, 9, 2, 8, 3, 1, 1.0 / 6},
      {1, 6, 9, 0, 0, 0, 1, inf},          {5, 10, 5, 2, 0, 0, 1, 1.0 / 9},
      {5, 10, 6, 1, 0, 5, 1, 0.1},         {5, 1, 9, 3, 0, 0, 0, 0.25},
      {5, 3, 9, 0, 4, 0, 0, 2.0},          {11, 2, 10, 1, 0, 8, 1, 1.0},
      {11, 4, 4, 2, 8, 0, 1, 1.5},         {33, 6, 9, 1, 5, 5, 1, 0.25},
      {33, 6, 9, 0, 10, 2, 1, 1.0 / 3},    {7, 4, 6, 0, 3, 4, 1, 40.0},
      {7, 4, 6, 2, 3, 4, 1, 5.5},          {8, 4, 6, 2, 3, 4, 1, 16.5},
      {8, 4, 6, 0, 3, 4, 1, 40.0},         {6, 4, 6, 2, 3, 4, 1, 4.0},
      {9, 4, 6, 2, 3, 4, 1, 0.8},          {10, 4, 6, 2, 3, 4, 1, 0.0},
      {12, 3, 4, 0, 0, 0, 1, 0.5},         {12, 3, 4, 1, 0, 0, 1, 0.0},
      {12, 2, 4, 1, 0, 0, 1, 1.0 / 9},     {7, 3, 4, 0, 0, 0, 1, 0.5},
      {-1, 3, 4, 0, 0, 0, 1, 0.5},         {1, 0, 9, 2, 0, 3, 1, 0.0},
      {4, 6, 0, 0, 0, 0, 1, 0.0},          {33, 0, 0, 3, 0, 0, 0, 0.0},
  };
  Bench b(2, {}, settings(1, 1));
  b.ss.sizeMin = 5;
  b.tables.nbEdgesInS = 40;
  b.cfg.coeffHeightNbEdges = 2.0;
  for (const Case& c : cases) {
    double got = evalSep(b.s, c.a, c.b, c.c, c.eA, c.eB, c.mode, c.flag);
    std::string what = "mode " + std::to_string(c.mode) + " a " + std::to_string(c.a) + " b " + std::to_string(c.b) +
                       " c " + std::to_string(c.c) + " flag " + std::to_string(c.flag);
    if (std::isinf(c.expected))
      EXPECT_EQ(got, c.expected) << what;
    else
      EXPECT_DOUBLE_EQ(got, c.expected) << what;
  }
}

// Checks the working record after every move and pour of the flushes.
struct StepChecker {
  Bench* b = nullptr;
  long steps = 0;
  std::string firstFailure;
  static void hook(void* ctx, const FlushContext& s) {
    auto* self = static_cast<StepChecker*>(ctx);
    self->steps++;
    if (!self->firstFailure.empty()) return;
    std::string why = checkSeparation(s, s.ss.sep, self->b->list.data(), static_cast<int>(self->b->list.size()));
    if (!why.empty()) self->firstFailure = "step " + std::to_string(self->steps) + ": " + why;
  }
};

TEST(Flushes, InvariantsHoldAfterEveryStep) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int outOfS;  // percentage of vertices left out of S
    int perForce, perRandom, mode, memoMin;
  };
  const Case cases[] = {
      {"sparse random", 300, loopFreeEdges(300, 450, 1), 0, -1, 1, 2, 10000},
      {"dense random", 60, loopFreeEdges(60, 1200, 2), 0, -1, 1, 2, 10000},
      {"subset of a random graph", 300, loopFreeEdges(300, 700, 3), 30, -1, 1, 2, 10000},
      {"random picks in C", 200, loopFreeEdges(200, 500, 4), 0, -1, 100, 5, 0},
      {"half picks forced outside C", 200, loopFreeEdges(200, 500, 5), 0, 50, 50, 0, 10000},
      {"all picks outside C", 150, loopFreeEdges(150, 400, 6), 10, 100, 0, 1, 0},
      {"grid, rebuilt records", 144, gridEdges(12, 12), 0, -1, 1, 2, 0},
      {"repeats and self-loops", 120, randomEdges(120, 400, 7), 0, -1, 1, 8, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings cfg = settings(3, 9);
    cfg.perForceChoiceNotInC = c.perForce;
    cfg.perChooseInCAtRandom = c.perRandom;
    cfg.modeEvalSeparator = c.mode;
    cfg.separatorJustMemoSizeMin = c.memoMin;
    Bench b(c.n, c.edges, cfg);
    if (c.outOfS > 0) {
      std::vector<int> S;
      std::mt19937 gen(11);
      for (int v = 0; v < c.n; v++)
        if (static_cast<int>(gen() % 100) >= c.outOfS) S.push_back(v);
      b.useSubset(S);
    }
    StepChecker checker;
    checker.b = &b;
    b.ss.stepHook = StepChecker::hook;
    b.ss.stepHookCtx = &checker;
    ASSERT_EQ(b.search(), 1);
    EXPECT_EQ(checker.firstFailure, "");
    EXPECT_GT(checker.steps, 0);
    EXPECT_EQ(checkResult(b, b.ss.separator), "");
  }
}

// After every step, the tops of the sending side and of C are the best of their
// members by a scan with the orders themselves: the heaps and the sending side's
// buckets follow every count change. (The pour of a flush that scored nothing leaves C unordered until the
// next flush orders it; the steps after it are not checked.)
struct TopChecker {
  std::vector<int> list;
  long checked = 0;
  std::string firstFailure;
  // The working record's heaps keep their positions in the vertex records.
  static int bestByScan(const FlushContext& s, const Heap& h, int side, const std::vector<int>& list) {
    int best = -1;
    for (int v : list)
      if (workingSide(s.ss, v) == side && (best == -1 || h.compare(&s.ss, v, best))) best = v;
    return best;
  }
  static void hook(void* ctx, const FlushContext& s) {
    auto* self = static_cast<TopChecker*>(ctx);
    if (!self->firstFailure.empty() || std::isinf(s.ss.bestEval)) return;
    const Separator& sep = s.ss.sep;
    const Heap& D = sep.C.compare == compareCVerticesFlushBtoA ? sep.B : sep.A;
    for (const Heap* h : {&D, &sep.C}) {
      if (h->n == 0) continue;
      const int side = h == &sep.C ? kSideC : h == &sep.A ? kSideA : kSideB;
      const int best = bestByScan(s, *h, side, self->list);
      const int top = h == &sep.C ? h->val[0] : sendingSideTop(s.ss, D);
      // Equal in the order both ways is a tie: either may stand on top.
      if (best != top && !h->compare(&s.ss, top, best)) {
        self->firstFailure = std::string(h == &sep.C ? "C" : "sending side") + " top " + std::to_string(top) +
                             " but the best is " + std::to_string(best) + " after " + std::to_string(self->checked) +
                             " checks";
        return;
      }
    }
    self->checked++;
  }
};

TEST(Flushes, HeapTopsAreTheBestAfterEveryStep) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int perForce;
    bool buckets;  // the sending side in buckets (small degrees) or in a heap
  };
  EdgeList hub = starEdges(40);
  for (auto [u, v] : loopFreeEdges(41, 60, 8)) hub.push_back({u, v});
  const Case cases[] = {
      {"grid, many ties", 150, gridEdges(10, 15), 30, true},
      {"random sparse", 200, loopFreeEdges(200, 320, 21), 50, true},
      {"hub and random edges", 41, hub, 20, false},
      {"repeats and self-loops", 90, randomEdges(90, 250, 22), 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings cfg = settings(2, 7);
    cfg.perForceChoiceNotInC = c.perForce;
    Bench b(c.n, c.edges, cfg);
    TopChecker checker;
    checker.list = b.list;
    b.ss.stepHook = TopChecker::hook;
    b.ss.stepHookCtx = &checker;
    ASSERT_EQ(b.search(), 1);
    EXPECT_EQ(b.ss.sendingInBuckets, c.buckets);
    EXPECT_EQ(checker.firstFailure, "");
    EXPECT_GT(checker.checked, 0);
  }
}

TEST(Flushes, SeedIsAVertexOfLeastDegreeInS) {
  // A clique of 6 with one pendant vertex: the pendant is the only vertex of degree 1.
  EdgeList e = cliqueEdges(6);
  e.push_back({0, 6});
  Bench b(7, e, settings(5, 3));
  struct Firsts {
    std::vector<int> seeds;
    static void hook(void* ctx, const FlushContext& s) {
      if (s.ss.sep.A.n == 1 && s.ss.sep.B.n + s.ss.sep.C.n == 6)
        static_cast<Firsts*>(ctx)->seeds.push_back(s.ss.sep.A.val[0]);
    }
  } firsts;
  b.ss.stepHook = Firsts::hook;
  b.ss.stepHookCtx = &firsts;
  ASSERT_EQ(b.search(), 1);
  ASSERT_GE(firsts.seeds.size(), 5u);
  for (int v : firsts.seeds) EXPECT_EQ(v, 6);
}

TEST(Flushes, RebuiltRecordKeepsTheReceivingSideAndItsNeighbourhood) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int flushes;
  };
  const Case cases[] = {
      {"grid", 400, gridEdges(20, 20), 5},
      {"random, best record on B", 300, loopFreeEdges(300, 700, 2), 4},
      {"one flush", 250, loopFreeEdges(250, 500, 9), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same search stored by copying and by remembering the receiving side's size.
    Settings cfg = settings(2, c.flushes);
    Bench copied(c.n, c.edges, cfg);
    cfg.separatorJustMemoSizeMin = 0;
    Bench rebuilt(c.n, c.edges, cfg);
    ASSERT_EQ(copied.search(), 1);
    ASSERT_EQ(rebuilt.search(), 1);
    EXPECT_EQ(copied.ss.bestEval, rebuilt.ss.bestEval);
    ASSERT_GT(rebuilt.ss.bestEval, 0.0) << "the best record must be a scored one";
    std::vector<int> side;
    ASSERT_EQ(checkResult(copied, copied.ss.separator), "");
    ASSERT_EQ(checkResult(rebuilt, rebuilt.ss.separator, &side), "");

    const Separator& a = copied.ss.separator;
    const Separator& r = rebuilt.ss.separator;
    auto vals = [](const Heap& h) { return std::vector<int>(h.val, h.val + h.n); };
    int receiving = -1;
    if (vals(a.A) == vals(r.A)) receiving = 0;
    else if (vals(a.B) == vals(r.B)) receiving = 1;
    ASSERT_NE(receiving, -1) << "the receiving side of the record must be kept in arrival order";
    // The separator is exactly the vertices outside that side with a neighbour in it.
    std::set<int> expected;
    for (int v : rebuilt.list) {
      if (side[v] == receiving) continue;
      for (int u : rebuilt.nbr(v))
        if (side[u] == receiving) expected.insert(v);
    }
    std::vector<int> cr = vals(r.C), ca = vals(a.C);
    EXPECT_EQ(std::set<int>(cr.begin(), cr.end()), expected);
    std::set<int> copiedC(ca.begin(), ca.end());
    for (int v : cr) EXPECT_TRUE(copiedC.count(v)) << "rebuilt separator vertex " << v << " not in the copied one";
  }
}

TEST(SearchSeparator, SideBoundsFollowTheRatios) {
  struct Case {
    int count, ratioMin, ratioMax, sizeMin, sizeMax;
  };
  const Case cases[] = {{100, 5, 55, 5, 55}, {30, 5, 55, 1, 16}, {19, 5, 55, 1, 10}, {19, 5, 5, 1, 0}};
  for (const Case& c : cases) {
    Settings cfg = settings(1, 2);
    cfg.ratioMin = c.ratioMin;
    cfg.ratioMax = c.ratioMax;
    Bench b(c.count, cycleEdges(c.count), cfg);
    EXPECT_EQ(b.search(), 1) << c.count;
    EXPECT_EQ(b.ss.sizeMin, c.sizeMin) << c.count;
    EXPECT_EQ(b.ss.sizeMax, c.sizeMax) << c.count;
    EXPECT_EQ(checkResult(b, b.ss.separator), "");
  }
}

TEST(SearchSeparator, NothingRecordedReturnsZero) {
  Bench noRuns(20, cycleEdges(20), settings(0, 5));
  EXPECT_EQ(noRuns.search(), 0);
  Bench noFlushes(20, cycleEdges(20), settings(3, 0));
  EXPECT_EQ(noFlushes.search(), 0);
  Bench single(1, {}, settings(2, 3));  // the only vertex fills A at once: never a separation
  EXPECT_EQ(single.search(), 0);
}

TEST(SearchSeparator, UnscoredFirstFlushStoresItsPouredEndState) {
  // Star of 100: the seed is a leaf, the centre follows and pushes the 98 other
  // leaves into C, emptying B while A is still below sizeMin, so the flush ends
  // unscored. The pour skips the leaf that each removal moves into the scanned
  // position: 49 leaves go to A, 49 stay in C.
  Bench one(100, starEdges(99), settings(1, 1));
  ASSERT_EQ(one.search(), 1);
  const Separator& r = one.ss.separator;
  EXPECT_EQ(r.A.n, 51);
  EXPECT_EQ(r.B.n, 0);
  EXPECT_EQ(r.C.n, 49);
  EXPECT_EQ(checkResult(one, r), "");
  EXPECT_LT(one.ss.bestEval, 0.0);

  // The flush back into B scores separations, and they replace the stored one.
  Bench two(100, starEdges(99), settings(1, 2));
  ASSERT_EQ(two.search(), 1);
  EXPECT_GT(two.ss.bestEval, 0.0);
  EXPECT_GE(two.ss.separator.B.n, two.ss.sizeMin);
  EXPECT_EQ(checkResult(two, two.ss.separator), "");
}

TEST(SearchSeparator, StopFlagStillHandsBackASeparation) {
  Bench b(64, gridEdges(8, 8), settings(5, 7));
  b.stopFlag = 1;
  EXPECT_EQ(b.search(), 1);
  EXPECT_EQ(checkResult(b, b.ss.separator), "");
}

TEST(SearchSeparator, ReturnsValidSeparations) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int maxC;  // a bound the search must meet
  };
  EdgeList twoCycles = cycleEdges(30);
  for (auto [u, v] : cycleEdges(30)) twoCycles.push_back({u + 30, v + 30});
  const Case cases[] = {
      {"cycle", 100, cycleEdges(100), 2},
      {"path", 80, pathEdges(80), 1},
      {"grid 6x20", 120, gridEdges(6, 20), 7},
      {"grid 15x15", 225, gridEdges(15, 15), 16},
      {"two cycles", 60, twoCycles, 2},
      {"random sparse", 400, randomEdges(400, 600, 12), 400},
      {"random dense", 80, randomEdges(80, 1500, 13), 80},
      {"complete bipartite", 30, completeBipartiteEdges(10, 20), 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(c.n, c.edges, settings(3, 101));
    ASSERT_EQ(b.search(), 1);
    EXPECT_EQ(checkResult(b, b.ss.separator), "");
    EXPECT_LE(b.ss.separator.C.n, c.maxC);
  }
}

TEST(SearchSeparator, StallPairsEndTheFlushesOnlyAfterQuietPairs) {
  // A search stopped after P quiet pairs made M flushes: M covers at least one
  // pair per run, the same seed with M flushes and no rule finds the same
  // separation, and with M - 2P flushes already as good a one (the last P pairs
  // found nothing better). With no rule, or a P never reached, all flushes run.
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
  };
  const Case cases[] = {
      {"grid 15x15", 225, gridEdges(15, 15)},
      {"random sparse", 400, randomEdges(400, 600, 12)},
      {"cycle", 100, cycleEdges(100)},
      {"star", 100, starEdges(99)},
  };
  auto searched = [](const Case& c, int runs, int flushes, int stall, double& eval, int& sizeC) {
    Bench b(c.n, c.edges, settings(runs, flushes));
    EXPECT_EQ(searchSeparator(b.s, b.list.data(), c.n, b.ss.separator, runs, flushes, 0, stall), 1);
    EXPECT_EQ(checkResult(b, b.ss.separator), "");
    eval = b.ss.bestEval;
    sizeC = b.ss.separator.C.n;
    return b.ss.flushesMade;
  };
  for (const Case& c : cases) {
    for (int runs : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " runs " + std::to_string(runs));
      double eval = 0, again = 0;
      int sizeC = 0, sizeAgain = 0;
      EXPECT_EQ(searched(c, runs, 101, 0, eval, sizeC), 101 * runs);
      EXPECT_EQ(searched(c, runs, 101, 60, eval, sizeC), 101 * runs);
      for (int stall : {1, 3}) {
        const int64_t made = searched(c, runs, 101, stall, eval, sizeC);
        EXPECT_GE(made, 2 * runs) << "stall " << stall;
        if (runs != 1 || made >= 101) continue;
        EXPECT_EQ(searched(c, 1, static_cast<int>(made), 0, again, sizeAgain), made);
        EXPECT_EQ(again, eval) << "stall " << stall;
        EXPECT_EQ(sizeAgain, sizeC) << "stall " << stall;
        searched(c, 1, static_cast<int>(made) - 2 * stall, 0, again, sizeAgain);
        EXPECT_EQ(again, eval) << "stall " << stall;
      }
    }
  }
}

}  // namespace

TEST(SearchSeparator, HurriedFirstTreeSetEndsOnItsShareOfTheTime) {
  // Once the search has taken half the time limit, a first-tree set of k of n
  // vertices has the other half over five times k / n from the start of its
  // search: here 30 s limit, n = 1600, so 3 s for the whole graph. Clocks are
  // set seconds back so that the test's own time cannot change an answer.
  struct Case {
    int searchAgo, setSize, setAgo;
    bool overdue, hurried;
  };
  const Case cases[] = {
      {20, 1600, 4, true, true},  {20, 1600, 2, false, true}, {20, 800, 2, true, true},
      {10, 1600, 10, false, false}, {20, 0, 10, false, false},
  };
  Graph g = makeGraph(1600, gridEdges(40, 40));
  for (const Case& c : cases) {
    Search s(g, settings(1, 101));
    const int64_t now = processorClock();
    s.startTime = now - c.searchAgo * 1000000LL;
    s.hurrySetSize = c.setSize;
    s.hurrySetStart = now - c.setAgo * 1000000LL;
    EXPECT_EQ(s.overdue(), c.overdue) << c.searchAgo << " " << c.setSize << " " << c.setAgo;
    EXPECT_EQ(s.hurriedFirstTree, c.hurried) << c.searchAgo << " " << c.setSize << " " << c.setAgo;
    EXPECT_EQ(s.stopTest().overdue(), c.overdue) << "the engines' stop test reads the same deadline";
  }
  // An overdue set's search ends after its first flush, of every run, with a
  // valid separation.
  for (int runs : {1, 3}) {
    Bench b(1600, gridEdges(40, 40), settings(runs, 101));
    b.overdue = true;
    ASSERT_EQ(b.search(), 1) << runs;
    EXPECT_EQ(b.ss.flushesMade, 1) << runs;
    EXPECT_EQ(checkResult(b, b.ss.separator), "") << runs;
  }
}
