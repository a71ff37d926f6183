// Separator search: whole searches, their side bounds, stops and time rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/search.h"
#include "separators/flush_bench.h"

using namespace ranvik::detail;

namespace {

TEST(SearchSeparator, SideBoundsFollowTheRatios) {
  struct Case {
    int count, ratioMin, ratioMax, sizeMin, sizeMax;
  };
  const Case cases[] = {{100, 5, 55, 5, 55}, {30, 5, 55, 1, 16}, {19, 5, 55, 1, 10}, {19, 5, 5, 1, 0}};
  for (const Case& c : cases) {
    Settings cfg = settings(1, 2);
    cfg.separators.ratioMin = c.ratioMin;
    cfg.separators.ratioMax = c.ratioMax;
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
  // The set's deadline itself: see FirstTree.HurriedSetEndsOnItsShareOfTheTime
  // in tests/construct/test_decompose.cpp.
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
