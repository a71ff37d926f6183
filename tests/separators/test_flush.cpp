// The flushes: the invariants of the working record after every step, the
// tops of its heaps, the seed, and the rebuilt best separation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "separators/flush_bench.h"

using namespace ranvik::detail;

namespace {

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
    cfg.separators.perForceChoiceNotInC = c.perForce;
    cfg.separators.perChooseInCAtRandom = c.perRandom;
    cfg.separators.modeEvalSeparator = c.mode;
    cfg.separators.separatorJustMemoSizeMin = c.memoMin;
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
    cfg.separators.perForceChoiceNotInC = c.perForce;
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
    cfg.separators.separatorJustMemoSizeMin = 0;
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

}  // namespace
