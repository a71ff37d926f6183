// The run driver and both construction methods, end to end on small graphs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "construct/decompose.h"
#include "construct/greedy.h"
#include "run/runloop.h"
#include "run/schedule.h"
#include "construct/workspace.h"
#include "fixtures.h"
#include "run/runner.h"

namespace {

struct RunResult {
  std::string summary;
  std::vector<std::string> solution;  // lines of the solution file
  int height = -1;                    // bestHeight
};

std::string readAll(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  return text;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream is(text);
  std::string line;
  while (std::getline(is, line)) out.push_back(line);
  return out;
}

RunResult run(const Graph& g, Settings cfg) {
  std::FILE* out = std::tmpfile();
  std::FILE* sol = std::tmpfile();
  RunResult r;
  RunOutputs io;
  io.out = out;
  io.solution = sol;
  io.lastName = "g.gr";
  r.height = runSearches(g, cfg, io).height;
  r.summary = readAll(out);
  r.solution = lines(readAll(sol));
  std::fclose(out);
  std::fclose(sol);
  return r;
}

Settings quick(int algo, int runs) {
  Settings cfg;
  cfg.algo = algo;
  cfg.nb_runs = runs;
  cfg.time_limit = 20;
  cfg.seed = 7;
  cfg.printSolution = 1;
  cfg.maxTimeSeparation = 2;
  return cfg;
}

// Checks that the written solution is a valid tree of g with the recorded height.
void expectValidSolution(const Graph& g, const RunResult& r) {
  ASSERT_EQ(static_cast<int>(r.solution.size()), 1 + g.n);
  EXPECT_EQ(std::stoi(r.solution[0]), r.height);
  std::vector<int> parent(g.n);
  for (int v = 0; v < g.n; v++) parent[v] = std::stoi(r.solution[1 + v]) - 1;
  int h = 0;
  EXPECT_EQ(validateParents(g, parent, h), "");
  EXPECT_EQ(h, r.height);
  EXPECT_NE(r.summary.find(" h=" + std::to_string(r.height) + " "), std::string::npos) << r.summary;
}

struct KnownDepth {
  const char* name;
  int n;
  EdgeList edges;
  int depth;
};

std::vector<KnownDepth> knownDepths() {
  return {
      {"path4", 4, pathEdges(4), 3},
      {"path7", 7, pathEdges(7), 3},
      {"star5", 6, starEdges(5), 2},
      {"star3", 4, starEdges(3), 2},
      {"clique5", 5, cliqueEdges(5), 5},
      {"clique12", 12, cliqueEdges(12), 12},
  };
}

}  // namespace

TEST(Greedy, ReachesKnownDepths) {
  for (const KnownDepth& k : knownDepths()) {
    Graph g = makeGraph(k.n, k.edges);
    RunResult r = run(g, quick(1, 50));
    EXPECT_EQ(r.height, k.depth) << k.name;
    expectValidSolution(g, r);
  }
}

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
    cfg.flowMin = 0;  // every set goes to the flow engine
    RunResult r = run(g, cfg);
    EXPECT_GE(r.height, c.depth) << c.name;
    EXPECT_LE(r.height, c.depth + c.slack) << c.name;
    expectValidSolution(g, r);
  }
}

TEST(Greedy, CliqueDepthLimit) {
  {
    Graph g = makeGraph(780, cliqueEdges(780), false);
    RunResult r = run(g, quick(1, 1));
    EXPECT_EQ(r.height, 780);
    expectValidSolution(g, r);
  }
  {
    Graph g = makeGraph(781, cliqueEdges(781), false);
    RunResult r = run(g, quick(1, 2));
    EXPECT_EQ(r.height, 782);  // n + 1: no run succeeded
    EXPECT_NE(r.summary.find("runs=0/2 "), std::string::npos) << r.summary;
    EXPECT_EQ(r.solution.size(), 1u);
  }
}

TEST(Hybrid, DropsGreedyRunsThatCannotSucceed) {
  // Greedy runs fail on this clique (depth limit) and come first: runs 0, 2 and
  // 4 fail, then only separator runs follow, and each of those succeeds.
  // Without the exact search, which would stop at the first tree (see below).
  Graph g = makeGraph(781, cliqueEdges(781), false);
  Settings cfg = quick(2, 10);
  cfg.useExact = 0;
  RunResult r = run(g, cfg);
  EXPECT_NE(r.summary.find("runs=7/10 "), std::string::npos) << r.summary;
  EXPECT_EQ(r.height, 781);
  expectValidSolution(g, r);
}

TEST(Hybrid, GreedyRunBeforeAnyTreeEndsAtAQuarterOfTheLimit) {
  // The search has taken 40 of its 100 s when its runs start: the first run,
  // greedy, fails at once, the separator run makes the first tree, and the next
  // greedy run, with a tree recorded, goes on to its end. With -no_hurry every
  // run succeeds (greedy runs succeed on this grid).
  Graph g = makeGraph(100, gridEdges(10, 10));
  for (int hurry : {1, 0}) {
    Settings cfg = quick(2, 4);
    cfg.time_limit = 100;
    cfg.useExact = 0;
    cfg.hurryFirstTree = hurry;
    Search s(g, cfg);
    s.startTime = processorClock() - 40 * 1000000LL;
    runSearchQuietly(s);
    EXPECT_EQ(s.counts.runsMade, 4) << hurry;
    EXPECT_EQ(s.counts.successfulRuns, hurry != 0 ? 3 : 4) << hurry;
    EXPECT_LE(s.bestHeight, g.n) << hurry;
  }
}

TEST(Hybrid, TimeLimitZeroStartsNoRun) {
  // Greedy runs fail here (depth limit 2 on a 12-vertex grid). Past the time limit
  // with no tree the hybrid method starts separator runs once a first run was made;
  // before any run, a limit of 0 starts nothing, whatever the method.
  Graph g = makeGraph(12, gridEdges(3, 4));
  for (int algo : {2, 0, 1}) {
    SCOPED_TRACE(algo);
    Settings cfg = quick(algo, 10);
    cfg.maxDepthGreedy = 2;
    cfg.time_limit = 0;
    RunResult r = run(g, cfg);
    // A time limit of 0 starts nothing, whatever the method.
    EXPECT_NE(r.summary.find("runs=0/0 "), std::string::npos) << r.summary;
    EXPECT_EQ(r.height, 13);
  }
}

TEST(Driver, StopsWhenTheTreeMeetsTheLowerBound) {
  // The clique's lower bound (its degeneracy plus one) is met by the first tree:
  // the search ends there, the runs made counted; without the exact search it does not.
  Graph g = makeGraph(781, cliqueEdges(781), false);
  RunResult r = run(g, quick(2, 10));
  EXPECT_NE(r.summary.find("runs=1/2 "), std::string::npos) << r.summary;
  EXPECT_NE(r.summary.find("  lb=781\n"), std::string::npos) << r.summary;
  expectValidSolution(g, r);
  // A small graph solved exactly: the optimum, proven, within a budget of many runs.
  Graph grid = makeGraph(20, gridEdges(4, 5));
  Settings cfg = quick(0, 100000);
  cfg.time_limit = 1000;
  r = run(grid, cfg);
  EXPECT_EQ(r.height, 8);
  EXPECT_NE(r.summary.find("  lb=8\n"), std::string::npos) << r.summary;
  EXPECT_EQ(r.summary.find("/100000 "), std::string::npos) << r.summary;
  expectValidSolution(grid, r);
  cfg.useExact = 0;
  cfg.nb_runs = 3;
  r = run(grid, cfg);
  EXPECT_NE(r.summary.find("runs=3/3 "), std::string::npos) << r.summary;
}

TEST(BothMethods, ForestsFromDisconnectedGraphs) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int depth;
  };
  EdgeList twoPaths = pathEdges(7);
  for (auto [u, v] : pathEdges(15)) twoPaths.push_back({u + 7, v + 7});
  EdgeList cliqueAndIsolated = cliqueEdges(6);  // vertices 6..9 isolated
  EdgeList mixed = cycleEdges(5);
  mixed.push_back({5, 6});
  for (auto [u, v] : gridEdges(3, 3)) mixed.push_back({u + 8, v + 8});  // 7 isolated
  std::vector<Case> cases = {
      {"isolated", 5, {}, 1},
      {"two paths", 22, twoPaths, 4},
      {"clique and isolated", 10, cliqueAndIsolated, 6},
      {"mixed", 17, mixed, 4},
      {"self loops and duplicates", 6, {{0, 0}, {0, 1}, {1, 0}, {1, 2}, {3, 3}, {4, 5}, {4, 5}}, 2},
  };
  for (int algo : {0, 1, 2})
    for (const Case& c : cases) {
      Graph g = makeGraph(c.n, c.edges);
      RunResult r = run(g, quick(algo, 30));
      // Neither method is optimal on paths: accept one level more.
      EXPECT_GE(r.height, c.depth) << c.name << " algo " << algo;
      EXPECT_LE(r.height, c.depth + 1) << c.name << " algo " << algo;
      expectValidSolution(g, r);
    }
}

TEST(RandomGraphs, EverySolutionIsValid) {
  for (unsigned seed = 1; seed <= 12; seed++) {
    int n = 20 + static_cast<int>(seed) * 17;
    int m = (seed % 3 == 0) ? n * 6 : n + n / 2;
    if (seed % 4 == 0) m = n / 2;  // sparse, many components
    Graph g = makeGraph(n, randomEdges(n, m, seed));
    for (int algo : {0, 1, 2}) {
      // The exact search has tests of its own and would take most of the time
      // here; it stays on for the smaller graphs, whose trees it may write.
      Settings cfg = quick(algo, 8);
      if (n > 80) cfg.useExact = 0;
      RunResult r = run(g, cfg);
      expectValidSolution(g, r);
    }
  }
}

TEST(Driver, NoRunWithoutTimeOrBudget) {
  Graph g = makeGraph(6, cycleEdges(6));
  for (bool byTime : {true, false}) {
    Settings cfg = quick(0, 100);
    if (byTime)
      cfg.time_limit = 0;
    else
      cfg.nb_runs = 0;
    RunResult r = run(g, cfg);
    EXPECT_EQ(r.summary, "g.gr 6 6   runs=0/0   calls=0+0+0   h=7    0.00s + 0.00s   hdec=7  mode=-1  lb=3\n");
    ASSERT_EQ(r.solution.size(), 1u);
    EXPECT_EQ(r.solution[0], "7");
  }
}

// The empty forest is the tree of the empty graph, of height 0, even without any run.
TEST(Driver, EmptyGraph) {
  Graph g = makeGraph(0, {});
  for (int algo : {0, 1, 2}) {
    for (int runs : {5, 0}) {
      SCOPED_TRACE("algo " + std::to_string(algo) + ", runs " + std::to_string(runs));
      RunResult r = run(g, quick(algo, runs));
      // Every run made is successful; the search may end before its budget, since
      // the empty forest meets the lower bound 0.
      EXPECT_TRUE(std::regex_search(r.summary, std::regex("runs=([0-9]+)/\\1 "))) << r.summary;
      EXPECT_NE(r.summary.find(" h=0 "), std::string::npos) << r.summary;
      EXPECT_NE(r.summary.find("hdec=0 "), std::string::npos) << r.summary;
      EXPECT_NE(r.summary.find("  lb=0\n"), std::string::npos) << r.summary;
      EXPECT_EQ(r.solution, std::vector<std::string>{"0"});
    }
  }
}

// A run budget makes every engine count its work instead of reading the clock
// (the exact search, the annealing and the re-solve included): the same seed
// gives the same tree, also while another thread keeps the processor busy.
TEST(Driver, SameSeedSameOutput) {
  for (int algo : {0, 1, 2}) {
    SCOPED_TRACE(algo);
    Settings cfg = quick(algo, 10);
    cfg.time_limit = 1000;
    cfg.maxTimeSeparation = 1000;
    cfg.countWork = 1;
    // A search reorders the neighbour arrays of its graph: each run gets its own copy.
    Graph g1 = makeGraph(60, randomEdges(60, 150, 3)), g2 = makeGraph(60, randomEdges(60, 150, 3));
    RunResult a = run(g1, cfg);
    std::atomic<bool> done{false};
    std::thread busy([&done] {
      volatile uint64_t x = 0;
      while (!done.load()) x = x + 1;
    });
    RunResult b = run(g2, cfg);
    done = true;
    busy.join();
    // The timing fields differ; everything else must not.
    auto strip = [](std::string s) { return s.substr(0, s.find(" h=")) + s.substr(s.find("hdec=")); };
    EXPECT_EQ(strip(a.summary), strip(b.summary));
    EXPECT_EQ(a.solution, b.solution);
  }
}

// The hybrid method ends with a tree whatever its budget: a greedy run that
// fails while no tree exists is followed by a separator run. The greedy method
// alone finds none here (depth limit 2 on a 12-vertex grid).
TEST(Hybrid, EndsWithATreeWhateverItsBudget) {
  Graph g = makeGraph(12, gridEdges(3, 4));
  for (int algo : {2, 1}) {
    SCOPED_TRACE(algo);
    Settings cfg = quick(algo, 1);
    cfg.maxDepthGreedy = 2;
    cfg.useExact = 0;
    RunResult r = run(g, cfg);
    if (algo == 2) {
      EXPECT_NE(r.summary.find("runs=1/2 "), std::string::npos) << r.summary;
      expectValidSolution(g, r);
    } else {
      EXPECT_NE(r.summary.find("runs=0/1 "), std::string::npos) << r.summary;
      EXPECT_EQ(r.solution, std::vector<std::string>{"13"});
    }
  }
}

// Without improvement the best tree is a built one: h equals hdec, with the
// exact search and the annealing on (their trees are built trees too).
TEST(Driver, WithoutImprovementTheBestTreeIsABuiltOne) {
  EdgeList binary;
  for (int v = 1; v < 255; v++) binary.emplace_back((v - 1) / 2, v);
  Graph trees = makeGraph(255, binary), random = makeGraph(90, randomEdges(90, 135, 5));
  for (const Graph* g : {&trees, &random}) {
    Settings cfg = quick(2, 20);
    cfg.countWork = 1;
    cfg.searchEjectionsInCriticalBranch = 0;
    cfg.pullUpIndependentSubtrees = 0;
    RunResult r = run(*g, cfg);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.summary, m, std::regex(" h=([0-9]+) .* hdec=([0-9]+) "))) << r.summary;
    EXPECT_EQ(m[1], m[2]) << r.summary;
    expectValidSolution(*g, r);
  }
}

TEST(Driver, TwoPhaseSearchImprovesOnlyAfterTheSwitch) {
  Graph g = makeGraph(40, randomEdges(40, 90, 5));
  Settings cfg = quick(0, 20);
  cfg.noSwapsInFirstRuns = 1;
  cfg.useExact = 0;      // its proof of optimality would end the runs early
  cfg.time_limit = 100;  // the switch comes after 50 s: never within 20 runs
  RunResult r = run(g, cfg);
  // All 20 runs are made; how many succeed depends on the separator runs that
  // the measured run times allow, so only the runs made are checked.
  EXPECT_NE(r.summary.find("/20 "), std::string::npos) << r.summary;
  EXPECT_NE(r.summary.find("s + 0.00s "), std::string::npos) << r.summary;  // nothing improved
  expectValidSolution(g, r);
  // With a one-second limit the first phase lasts 0 s: the switch comes at the
  // first successful run and raises the budget, so more runs than the budget of
  // 2 are made (a run here takes a few milliseconds, tens under the sanitizers).
  cfg.time_limit = 1;
  cfg.nb_runs = 2;
  r = run(g, cfg);
  const size_t slash = r.summary.find('/', r.summary.find("runs="));
  ASSERT_NE(slash, std::string::npos) << r.summary;
  EXPECT_GT(std::stoi(r.summary.substr(slash + 1)), 2) << r.summary;
  expectValidSolution(g, r);
}

TEST(Driver, TraceLines) {
  Graph g = makeGraph(5, pathEdges(5));
  Settings cfg = quick(1, 1);
  cfg.trace = 1;
  RunResult r = run(g, cfg);
  EXPECT_EQ(r.summary.rfind("[0] call 1  n=5  max=2 remove ", 0), 0u) << r.summary;
}

namespace {

// The flow engine's calls in a search of cfg's runs on g, with neither exact
// search nor improvement; checks that a tree was recorded.
int flowEngineCalls(const Graph& g, Settings cfg) {
  cfg.useExact = 0;
  cfg.searchEjectionsInCriticalBranch = 0;
  cfg.pullUpIndependentSubtrees = 0;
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
    cfg.flowMin = flowMin;
    cfg.useFlow = useFlow;
    return flowEngineCalls(g, cfg);
  };
  const int quickTree = flowCalls(1, 100, 1), both = flowCalls(2, 100, 1);
  EXPECT_GT(quickTree, 40) << "the quick tree's small sets went to the flow engine";
  EXPECT_LT(both - quickTree, quickTree / 4) << "the second run kept the small sets from it";
  EXPECT_EQ(flowCalls(1, 100, 0), 0);
  EXPECT_LT(flowCalls(1, 500, 1), 5) << "no quick tree below the threshold";
  // The quick tree, the run after it and the same seed: the same trees.
  Settings cfg = quick(0, 2);
  cfg.flowMin = 100;
  cfg.useExact = 0;
  cfg.maxTimeSeparation = 1000;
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
    cfg.flowSmall = c.flowSmall;
    const int calls = flowEngineCalls(g, cfg);
    if (c.flowUsed)
      EXPECT_GT(calls, 40);
    else
      EXPECT_EQ(calls, 0);
  }
  // A flow run's tree written by the driver is a valid elimination tree.
  Settings cfg = quick(0, 2);
  cfg.flowSmall = 1;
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
    cfg.flowMin = 0;
    cfg.searchEjectionsInCriticalBranch = 0;
    cfg.pullUpIndependentSubtrees = 0;
    Search s(g, cfg);
    runSearchQuietly(s);
    EXPECT_FALSE(s.flowSkipped) << c.name << ": the flag is restored";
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
    cfg.nbFlushes = c.nbFlushes;
    Search s(g, cfg);
    s.firstSeparatorTree = c.first;
    s.hurriedFirstTree = c.hurried;
    s.parentSeparator = c.parent;
    s.runLargestSeparator = c.largest;
    EXPECT_EQ(flushesForSet(s, c.k), c.expected) << c.nbFlushes << " " << c.k << " " << c.first << " "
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
    s.firstSeparatorTree = c.first;
    s.hurriedFirstTree = c.hurried;
    EXPECT_EQ(flushStallPairs(s, c.k), c.expected) << c.k << " " << c.first << " " << c.hurried;
  }
  Settings noHurry;
  noHurry.hurryFirstTree = 0;
  Search calm(g, noHurry);
  calm.firstSeparatorTree = true;
  EXPECT_EQ(flushStallPairs(calm, 25600), 0);
  // The run driver: the first run of the separator method is the first tree's,
  // the second is not (its sizing counts the flushes the first one spared).
  Graph grid = makeGraph(400, gridEdges(20, 20));
  Settings cfg = quick(0, 1);
  cfg.useExact = 0;
  cfg.useFlow = 0;
  cfg.nbFlushes = 31;
  Search one(grid, cfg);
  runSearchQuietly(one);
  EXPECT_TRUE(one.firstSeparatorTree);
  EXPECT_GT(one.flushNanosSpared, 0);
  cfg.nb_runs = 2;
  Search two(grid, cfg);
  runSearchQuietly(two);
  EXPECT_FALSE(two.firstSeparatorTree);
  EXPECT_EQ(two.flushNanosSpared, 0);
  // On a graph with sets of at least 1024 vertices the parent's separator is
  // given back once the recursion is over.
  Graph large = makeGraph(1600, gridEdges(40, 40));
  cfg.nb_runs = 1;
  Search three(large, cfg);
  runSearchQuietly(three);
  EXPECT_LE(three.bestHeight, 1600);
  EXPECT_GT(three.flushNanosSpared, 0);
  EXPECT_GT(three.runLargestSeparator, 0);
  EXPECT_EQ(three.parentSeparator, 0);
}

TEST(Driver, BottomUpDecisionCostPrediction) {
  // Processor times in milliseconds (the clock counts microseconds).
  struct Case {
    int64_t before, last, spent;
    int decisions;
    double expected;
  };
  const Case cases[] = {
      {20, 80, 0, 1, 320},  // growth 4 from the last two
      {20, 80, 0, 3, 320 + 1280 + 5120},
      {40, 60, 0, 2, 120 + 240},   // growth at least 2
      {20, 80, 120, 1, 200},       // 120 of 320 spent
      {20, 80, 400, 2, 1600},      // outran its prediction: the next grows from its time
      {19, 80, 0, 1, -1},          // too short to read a growth from
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const double t = predictedDecisionTicks(c.before * 1000, c.last * 1000, c.spent * 1000, c.decisions);
    EXPECT_DOUBLE_EQ(t, c.expected < 0 ? -1 : c.expected * 1000);
  }
}
