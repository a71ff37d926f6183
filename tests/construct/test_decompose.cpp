// The separator method, end to end on small graphs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "construct/decompose.h"
#include "construct/greedy.h"
#include "construct/workspace.h"
#include "fixtures.h"
#include "run/runloop.h"
#include "run/runner.h"
#include "run/schedule.h"
#include "run_fixtures.h"

using namespace ranvik::detail;

namespace {

struct SeparatorCase {
  const char* name;
  int n;
  EdgeList edges;
  int depth;  // tree-depth
  int slack;  // accepted excess
};

std::vector<SeparatorCase> separatorCases() {
  return {
      {"path4", 4, pathEdges(4), 3, 0},       {"path15", 15, pathEdges(15), 4, 1},
      {"path100", 100, pathEdges(100), 7, 1}, {"cycle16", 16, cycleEdges(16), 5, 1},
      {"star5", 6, starEdges(5), 2, 0},       {"clique9", 9, cliqueEdges(9), 9, 0},
      {"k3_8", 11, completeBipartiteEdges(3, 8), 4, 0},
      {"k5_5", 10, completeBipartiteEdges(5, 5), 6, 0},
      {"grid4x4", 16, gridEdges(4, 4), 6, 1},
  };
}

}  // namespace

TEST(Separator, ReachesKnownDepthsOrComesClose) {
  for (const SeparatorCase& c : separatorCases()) {
    Graph g = makeGraph(c.n, c.edges);
    RunResult r = run(g, quick(0, 30));
    EXPECT_GE(r.height, c.depth) << c.name;
    EXPECT_LE(r.height, c.depth + c.slack) << c.name;
    expectValidSolution(g, r);
  }
}

TEST(Separator, FlowEngineReachesKnownDepthsOrComesClose) {
  for (const SeparatorCase& c : separatorCases()) {
    Graph g = makeGraph(c.n, c.edges);
    Settings cfg = quick(0, 30);
    cfg.flow.flowMin = 0;  // every set goes to the flow engine
    RunResult r = run(g, cfg);
    EXPECT_GE(r.height, c.depth) << c.name;
    EXPECT_LE(r.height, c.depth + c.slack) << c.name;
    expectValidSolution(g, r);
  }
}


namespace {

// The flow engine's calls in a search of cfg's runs on g, with neither exact
// search nor improvement; checks that a tree was recorded.
int flowEngineCalls(const Graph& g, Settings cfg) {
  cfg.methods.useExact = 0;
  cfg.improvement.searchEjectionsInCriticalBranch = 0;
  cfg.improvement.pullUpIndependentSubtrees = 0;
  Search s(g, cfg);
  runSearchQuietly(s);
  EXPECT_LE(s.bestHeight, g.n) << "a tree was recorded";
  return s.flow.calls;
}

}  // namespace

TEST(Separator, QuickFirstTreeGivesEverySetToTheFlowEngine) {
  // On a graph of at least -flow_min vertices the first tree takes the flow
  // engine for sets of every size, the next run only for the large ones; -no_flow
  // and graphs below the threshold make no quick tree.
  Graph g = makeGraph(400, gridEdges(20, 20));
  auto flowCalls = [&](int runs, int flowMin, int useFlow) {
    Settings cfg = quick(0, runs);
    cfg.flow.flowMin = flowMin;
    cfg.methods.useFlow = useFlow;
    return flowEngineCalls(g, cfg);
  };
  const int quickTree = flowCalls(1, 100, 1), both = flowCalls(2, 100, 1);
  EXPECT_GT(quickTree, 40) << "the quick tree's small sets went to the flow engine";
  EXPECT_LT(both - quickTree, quickTree / 4) << "the second run kept the small sets from it";
  EXPECT_EQ(flowCalls(1, 100, 0), 0);
  EXPECT_LT(flowCalls(1, 500, 1), 5) << "no quick tree below the threshold";
  // The quick tree, the run after it and the same seed: the same trees.
  Settings cfg = quick(0, 2);
  cfg.flow.flowMin = 100;
  cfg.methods.useExact = 0;
  cfg.separators.maxTimeSeparation = 1000;
  Graph g1 = makeGraph(400, gridEdges(20, 20)), g2 = makeGraph(400, gridEdges(20, 20));
  RunResult a = run(g1, cfg), b = run(g2, cfg);
  EXPECT_EQ(a.solution, b.solution);
  expectValidSolution(g1, a);
}

TEST(Separator, SmallGraphsGiveEveryOtherSeparatorRunToTheFlowEngine) {
  // Below -flow_min vertices no run's top sets get the flow engine: with
  // -flow_small 2 every other separator run gives it every set, with 1 every
  // run, with 0 none. Each mode still builds valid trees.
  Graph g = makeGraph(400, gridEdges(20, 20));
  struct Case {
    int flowSmall, runs;
    bool flowUsed;
  };
  const std::vector<Case> cases = {{2, 1, false}, {2, 2, true}, {1, 1, true}, {0, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.flowSmall) + ", " + std::to_string(c.runs) + " runs");
    Settings cfg = quick(0, c.runs);
    cfg.flow.flowSmall = static_cast<FlowSmall>(c.flowSmall);
    const int calls = flowEngineCalls(g, cfg);
    if (c.flowUsed)
      EXPECT_GT(calls, 40);
    else
      EXPECT_EQ(calls, 0);
  }
  // A flow run's tree written by the driver is a valid elimination tree.
  Settings cfg = quick(0, 2);
  cfg.flow.flowSmall = FlowSmall::all;
  Graph g1 = makeGraph(400, gridEdges(20, 20));
  expectValidSolution(g1, run(g1, cfg));
}

TEST(Separator, FlowEngineSkipsTheSubtreeOfASetItGaveUpOn) {
  // A dense random graph: the root's flow passes the cap, so the flow engine
  // runs once and every set below goes to the flush search. On a grid the
  // engine succeeds and the sets below get it too.
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    bool rootGivesUp;
  };
  const std::vector<Case> cases = {
      {"dense random", 300, randomEdges(300, 9000, 4), true},
      {"grid 30x30", 900, gridEdges(30, 30), false},
  };
  for (const Case& c : cases) {
    Graph g = makeGraph(c.n, c.edges);
    Settings cfg = quick(0, 1);
    cfg.flow.flowMin = 0;
    cfg.improvement.searchEjectionsInCriticalBranch = 0;
    cfg.improvement.pullUpIndependentSubtrees = 0;
    Search s(g, cfg);
    runSearchQuietly(s);
    EXPECT_FALSE(s.separatorState.flowSkipped) << c.name << ": the flag is restored";
    EXPECT_LE(s.bestHeight, c.n) << c.name << ": a tree was recorded";
    if (c.rootGivesUp) {
      EXPECT_EQ(s.flow.gaveUps, 1) << c.name;
      EXPECT_EQ(s.flow.calls, 1) << c.name << ": no flow engine below the root";
    } else {
      EXPECT_EQ(s.flow.gaveUps, 0) << c.name;
      EXPECT_GT(s.flow.calls, 1) << c.name;
    }
  }
}

TEST(Separator, FirstTreeSpendsItsFlushesOnTheLargeSets) {
  // Before the first tree, a set below a sixteenth of the graph gets flushes in
  // proportion to its size, at least 11 (or -flushes when fewer); afterwards,
  // and for the large sets, every set gets -flushes. Once the first tree is
  // hurried, a set of at least 1024 vertices gets at most -flushes times its
  // parent's separator over the run's largest one, at least 11 (none of that at
  // the top, parent 0, or before any separator, largest 0).
  struct Case {
    int nbFlushes, k;
    bool first, hurried;
    int parent, largest;
    int expected;
  };
  const Case cases[] = {
      {101, 1600, true, false, 0, 0, 101},     {101, 800, true, false, 0, 0, 50},
      {101, 100, true, false, 0, 0, 11},       {101, 1, true, false, 0, 0, 11},
      {101, 100, false, false, 0, 0, 101},     {5, 100, true, false, 0, 0, 5},
      {101, 0, true, false, 0, 0, 11},         {101, 1600, true, true, 50, 100, 50},
      {101, 1600, true, false, 50, 100, 101},  {101, 1600, true, true, 100, 100, 101},
      {101, 1600, true, true, 3, 100, 11},     {101, 1600, true, true, 5, 0, 101},
      {101, 1600, false, true, 50, 100, 101},  {101, 1024, true, true, 20, 100, 20},
      {101, 1023, true, true, 20, 100, 64},    {101, 1200, true, true, 80, 100, 75},
      {5, 1600, true, true, 10, 100, 5},       {101, 6400, true, true, 1, 1000000, 11},
  };
  Graph g = makeGraph(25600, {});
  for (const Case& c : cases) {
    Settings cfg;
    cfg.separators.nbFlushes = c.nbFlushes;
    Search s(g, cfg);
    SeparatorMethodState& st = s.separatorState;
    st.firstSeparatorTree = c.first;
    st.hurry.hurried = c.hurried;
    st.parentSeparator = c.parent;
    st.runLargestSeparator = c.largest;
    EXPECT_EQ(flushesForSet(s.separatorContext(), c.k), c.expected) << c.nbFlushes << " " << c.k << " " << c.first << " "
                                                 << c.hurried << " " << c.parent << "/" << c.largest;
  }
  // Only the first tree's searches on sets of at least 1024 vertices end after
  // quiet flush pairs, hurried or not, and none with -no_hurry.
  const struct {
    int k;
    bool first, hurried;
    int expected;
  } stalls[] = {{25600, true, true, 12}, {1024, true, true, 12},  {1023, true, true, 0},
                {25600, false, true, 0}, {25600, true, false, 12}, {0, true, true, 0}};
  for (const auto& c : stalls) {
    Search s(g, Settings{});
    s.separatorState.firstSeparatorTree = c.first;
    s.separatorState.hurry.hurried = c.hurried;
    EXPECT_EQ(flushStallPairs(s.separatorContext(), c.k), c.expected) << c.k << " " << c.first << " " << c.hurried;
  }
  Settings noHurry;
  noHurry.ablation.hurryFirstTree = 0;
  Search calm(g, noHurry);
  calm.separatorState.firstSeparatorTree = true;
  EXPECT_EQ(flushStallPairs(calm.separatorContext(), 25600), 0);
  // The run driver: the first run of the separator method is the first tree's,
  // the second is not (its sizing counts the flushes the first one spared).
  Graph grid = makeGraph(400, gridEdges(20, 20));
  Settings cfg = quick(0, 1);
  cfg.methods.useExact = 0;
  cfg.methods.useFlow = 0;
  cfg.separators.nbFlushes = 31;
  Search one(grid, cfg);
  runSearchQuietly(one);
  EXPECT_TRUE(one.separatorState.firstSeparatorTree);
  EXPECT_GT(one.separatorState.flushNanosSpared, 0);
  cfg.budget.nb_runs = 2;
  Search two(grid, cfg);
  runSearchQuietly(two);
  EXPECT_FALSE(two.separatorState.firstSeparatorTree);
  EXPECT_EQ(two.separatorState.flushNanosSpared, 0);
  // On a graph with sets of at least 1024 vertices the parent's separator is
  // given back once the recursion is over.
  Graph large = makeGraph(1600, gridEdges(40, 40));
  cfg.budget.nb_runs = 1;
  Search three(large, cfg);
  runSearchQuietly(three);
  EXPECT_LE(three.bestHeight, 1600);
  EXPECT_GT(three.separatorState.flushNanosSpared, 0);
  EXPECT_GT(three.separatorState.runLargestSeparator, 0);
  EXPECT_EQ(three.separatorState.parentSeparator, 0);
}

TEST(Separator, RunsPerSetAreLoweredOnceOnVeryLargeGraphs) {
  // A flush search at depth 5 or less on a graph of more than 300,000 vertices
  // gives the later full runs of the separator method one run per set; the
  // settings keep what the user gave.
  struct Case {
    int n, depth, runsAfter;
  };
  const Case cases[] = {{300001, 5, 1}, {300001, 6, 30}, {300000, 0, 30}};
  for (const Case& c : cases) {
    Graph g = makeGraph(c.n, pathEdges(c.n));
    Settings cfg;
    cfg.budget.seed = 1;
    cfg.separators.nbRunsSeparation = 30;
    cfg.separators.nbFlushes = 3;
    cfg.methods.useFlow = 0;
    Search s(g, cfg);
    allocAndInitializeDecomposition(s);
    std::vector<int> list = {10, 11, 12, 13, 14, 15, 16, 17}, marks(static_cast<size_t>(c.n), -1);
    for (int v : list) marks[v] = v;
    DecomposeContext sep = s.separatorContext();
    EXPECT_NE(decompose(sep, list.data(), 8, marks.data(), c.depth, 100), nullptr);
    EXPECT_EQ(s.separatorState.separationRuns, c.runsAfter) << c.n << " at depth " << c.depth;
    EXPECT_EQ(s.cfg.separators.nbRunsSeparation, 30);
  }
}

TEST(FirstTree, HurriedSetEndsOnItsShareOfTheTime) {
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
    SCOPED_TRACE(std::to_string(c.searchAgo) + " " + std::to_string(c.setSize) + " " + std::to_string(c.setAgo));
    Search s(g, Settings{});
    const int64_t now = processorClock();
    s.startTime = now - c.searchAgo * 1000000LL;
    DecomposeContext sep = s.separatorContext();
    FirstTreeHurry& hurry = s.separatorState.hurry;
    hurry.setSize = c.setSize;
    hurry.setStart = now - c.setAgo * 1000000LL;
    EXPECT_EQ(hurry.overdue(), c.overdue);
    EXPECT_EQ(hurry.hurried, c.hurried);
    EXPECT_EQ(sep.stop.overdue(), c.overdue) << "the engines' stop test reads the same deadline";
    EXPECT_FALSE(s.stopTest().overdue()) << "the other engines have no set deadline";
  }
  // Under a run budget the hurry counts 30 s of counted work from 0, whatever
  // the processor time and the time limit.
  Settings budgeted;
  budgeted.budget.countWork = 1;
  budgeted.budget.time_limit = 1000;
  for (int64_t seconds : {14, 15}) {
    Search s(g, budgeted);
    s.startTime = processorClock() - 500 * 1000000LL;
    s.clock.charge(seconds * 1000000000LL);
    const DecomposeContext sep = s.separatorContext();
    EXPECT_EQ(sep.state.hurry.due(s.clock.now()), seconds == 15) << seconds;
  }
}
