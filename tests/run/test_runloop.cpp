// The run loop: both methods in turn, budgets, limits, seeds, the engines beside the runs.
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

TEST(Hybrid, DropsGreedyRunsThatCannotSucceed) {
  // Greedy runs fail on this clique (depth limit) and come first: runs 0, 2 and
  // 4 fail, then only separator runs follow, and each of those succeeds.
  // Without the exact search, which would stop at the first tree (see below).
  Graph g = makeGraph(781, cliqueEdges(781), false);
  Settings cfg = quick(2, 10);
  cfg.methods.useExact = 0;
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
    cfg.budget.time_limit = 100;
    cfg.methods.useExact = 0;
    cfg.ablation.hurryFirstTree = hurry;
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
    cfg.limits.maxDepthGreedy = 2;
    cfg.budget.time_limit = 0;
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
  cfg.budget.time_limit = 1000;
  r = run(grid, cfg);
  EXPECT_EQ(r.height, 8);
  EXPECT_NE(r.summary.find("  lb=8\n"), std::string::npos) << r.summary;
  EXPECT_EQ(r.summary.find("/100000 "), std::string::npos) << r.summary;
  expectValidSolution(grid, r);
  cfg.methods.useExact = 0;
  cfg.budget.nb_runs = 3;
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
      if (n > 80) cfg.methods.useExact = 0;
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
      cfg.budget.time_limit = 0;
    else
      cfg.budget.nb_runs = 0;
    RunResult r = run(g, cfg);
    EXPECT_EQ(r.summary, "g.gr 6 6   runs=0/0   calls=0+0+0   h=7    0.00s + 0.00s   hdec=7  mode=-1  lb=3\n");
    ASSERT_EQ(r.solution.size(), 1u);
    EXPECT_EQ(r.solution[0], "7");
  }
}

// When reading the graph and setting up the search took the whole time limit,
// no run starts, yet the search ends with a tree: the depth-first-search
// forest, whatever the method (greedy runs included: none was made). A time
// limit of 0 still gets none (NoRunWithoutTimeOrBudget).
TEST(Driver, ForestWhenTheTimeRanOutBeforeAnyRun) {
  Graph g = makeGraph(100, gridEdges(10, 10));
  for (int algo : {2, 0, 1}) {
    SCOPED_TRACE(algo);
    Settings cfg = quick(algo, 10);
    cfg.budget.time_limit = 2;
    Search s(g, cfg);
    s.startTime = processorClock() - 5 * 1000000LL;
    runSearchQuietly(s);
    EXPECT_EQ(s.counts.runsMade, 0);
    ASSERT_LE(s.bestHeight, g.n);
    EXPECT_EQ(s.counts.hdec, s.bestHeight);  // the forest is a built tree
    std::vector<int> parent(static_cast<size_t>(g.n));
    for (int v = 0; v < g.n; v++) parent[v] = s.bestTree[v] - 1;
    int h = 0;
    EXPECT_EQ(validateParents(g, parent, h), "");
    EXPECT_EQ(h, s.bestHeight);
  }
}

// Under a run budget that ends the search, nothing reads the time limit: the
// first tree's hurry and a greedy run's end before it, the separator runs per
// set, the exact engines' and the annealing's plans and the re-solve's time
// give the same tree and counts under a limit of 1 s as of 1000 s. The search
// starts its processor clock in the future, so that neither limit is reached
// however slow the build. A graph for the exact engines and the annealing, and
// one for nested dissection, the flow engine and the first tree's hurry.
TEST(Driver, BudgetGivesTheSameTreeUnderAnyTimeLimitNotReached) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int runs;
  };
  const Case cases[] = {
      {"grid 20 x 20", 400, gridEdges(20, 20), 6},
      {"random sparse", 1500, randomEdges(1500, 2250, 4), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> tree[2];
    RunCounts counts[2];
    int calls[2][3];
    for (int i = 0; i < 2; i++) {
      Graph g = makeGraph(c.n, c.edges);
      Settings cfg = quick(2, c.runs);
      cfg.budget.countWork = 1;
      cfg.budget.time_limit = i == 0 ? 1 : 1000;
      cfg.separators.maxTimeSeparation = 1000;
      Search s(g, cfg);
      s.startTime = processorClock() + 100000 * 1000000LL;
      runSearchQuietly(s);
      tree[i] = s.bestTree;
      counts[i] = s.counts;
      calls[i][0] = s.nbCallsDecompose;
      calls[i][1] = s.nbCallsDecomposeComponents;
      calls[i][2] = s.nbCallsEject;
    }
    EXPECT_EQ(tree[0], tree[1]);
    EXPECT_EQ(counts[0].runsMade, counts[1].runsMade);
    EXPECT_EQ(counts[0].successfulRuns, counts[1].successfulRuns);
    EXPECT_EQ(counts[0].hdec, counts[1].hdec);
    EXPECT_EQ(counts[0].lowerBound, counts[1].lowerBound);
    for (int k = 0; k < 3; k++) EXPECT_EQ(calls[0][k], calls[1][k]) << k;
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
    cfg.budget.time_limit = 1000;
    cfg.separators.maxTimeSeparation = 1000;
    cfg.budget.countWork = 1;
    // A search reorders the neighbour arrays of its graph: each run gets its own copy.
    Graph g1 = makeGraph(60, randomEdges(60, 150, 3)), g2 = makeGraph(60, randomEdges(60, 150, 3));
    RunResult a = run(g1, cfg);
    RunResult b;
    whileBusy([&] { b = run(g2, cfg); });
    // The timing fields differ; everything else must not.
    auto strip = [](std::string s) { return s.substr(0, s.find(" h=")) + s.substr(s.find("hdec=")); };
    EXPECT_EQ(strip(a.summary), strip(b.summary));
    EXPECT_EQ(a.solution, b.solution);
  }
}

// Each engine draws from a stream of its own: the greedy runs take out the same
// vertices whether the annealing between them draws its numbers or is off
// (the greedy runs are bounded by their own trees; no improvement here, and a
// graph above the whole-graph exact search's size).
TEST(Driver, EachEngineDrawsFromItsOwnStream) {
  auto greedyRemovals = [](int annealShare, int64_t& annealMoves) {
    Settings cfg = quick(1, 5);
    cfg.budget.countWork = 1;
    cfg.improvement.searchEjectionsInCriticalBranch = 0;
    cfg.improvement.pullUpIndependentSubtrees = 0;
    cfg.annealing.annealShare = annealShare;
    Graph g = makeGraph(1200, randomEdges(1200, 2000, 11));
    Search s(g, cfg);
    std::FILE* trace = std::tmpfile();
    s.trace = trace;
    testDecompose(s);
    annealMoves = s.anneal.moves();
    const std::string text = readAll(trace);
    std::fclose(trace);
    std::vector<std::string> removed;
    const std::regex remove("remove [0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), remove); it != std::sregex_iterator(); ++it)
      removed.push_back(it->str());
    return removed;
  };
  int64_t moves = 0, none = 0;
  const std::vector<std::string> withAnnealing = greedyRemovals(25, moves);
  EXPECT_GT(moves, 0) << "the annealing drew";
  EXPECT_GT(withAnnealing.size(), 1000u) << "five greedy runs";
  EXPECT_EQ(greedyRemovals(0, none), withAnnealing);
  EXPECT_EQ(none, 0);
}

// The hybrid method ends with a tree whatever its budget: a greedy run that
// fails while no tree exists is followed by a separator run. The greedy method
// alone finds none here (depth limit 2 on a 12-vertex grid).
TEST(Hybrid, EndsWithATreeWhateverItsBudget) {
  Graph g = makeGraph(12, gridEdges(3, 4));
  for (int algo : {2, 1}) {
    SCOPED_TRACE(algo);
    Settings cfg = quick(algo, 1);
    cfg.limits.maxDepthGreedy = 2;
    cfg.methods.useExact = 0;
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
    cfg.budget.countWork = 1;
    cfg.improvement.searchEjectionsInCriticalBranch = 0;
    cfg.improvement.pullUpIndependentSubtrees = 0;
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
  cfg.methods.noSwapsInFirstRuns = 1;
  cfg.methods.useExact = 0;      // its proof of optimality would end the runs early
  cfg.budget.time_limit = 100;  // the switch comes after 50 s: never within 20 runs
  RunResult r = run(g, cfg);
  // All 20 runs are made; how many succeed depends on the separator runs that
  // the measured run times allow, so only the runs made are checked.
  EXPECT_NE(r.summary.find("/20 "), std::string::npos) << r.summary;
  EXPECT_NE(r.summary.find("s + 0.00s "), std::string::npos) << r.summary;  // nothing improved
  expectValidSolution(g, r);
  // With a one-second limit the first phase lasts 0 s: the switch comes at the
  // first successful run and raises the budget, so more runs than the budget of
  // 2 are made (a run here takes a few milliseconds, tens under the sanitizers).
  cfg.budget.time_limit = 1;
  cfg.budget.nb_runs = 2;
  r = run(g, cfg);
  const size_t slash = r.summary.find('/', r.summary.find("runs="));
  ASSERT_NE(slash, std::string::npos) << r.summary;
  EXPECT_GT(std::stoi(r.summary.substr(slash + 1)), 2) << r.summary;
  expectValidSolution(g, r);
}

TEST(Driver, TraceLines) {
  Graph g = makeGraph(5, pathEdges(5));
  Settings cfg = quick(1, 1);
  RunResult r = run(g, cfg, true);
  EXPECT_EQ(r.summary.rfind("[0] call 1  n=5  max=2 remove ", 0), 0u) << r.summary;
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
