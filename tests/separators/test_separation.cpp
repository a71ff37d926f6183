// The flush search's separations: the orders of its heaps and the scores.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "separators/flush_bench.h"

using namespace ranvik::detail;

namespace {

// Sets one field of the flush records of vertices 0, 1, ... to the given values.
void setField(SeparatorSearch& ss, int field, std::initializer_list<int> values) {
  int v = 0;
  for (int x : values) flushRecord(ss.records, v++)[field] = x;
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
  b.cfg.separators.coeffHeightNbEdges = 2.0;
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

}  // namespace
