// Several searches at once: the shared best record under concurrent offers, the
// run module's seeds, budgets and thread counts, and whole runs on threads; the
// tiny components the run module sets apart.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "run/bestrecord.h"
#include "construct/decompose.h"
#include "construct/greedy.h"
#include "run/runloop.h"
#include "run/schedule.h"
#include "construct/workspace.h"
#include "fixtures.h"
#include "run/runner.h"
#include "run_fixtures.h"

using namespace ranvik::detail;

namespace {

// The tree a stress thread offers for a height: every entry tells the height
// and the source apart, so a torn copy shows up as a mixed table.
std::vector<int> pattern(int n, int height, int source) {
  std::vector<int> t(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) t[v] = height * 1000 + source * 10 + v % 10;
  return t;
}

// "" when the snapshot is exactly the tree its height and source stand for.
std::string wholeTree(const BestRecord::Snapshot& s, int n) {
  if (s.evalMode != s.height % 7) return "eval mode " + std::to_string(s.evalMode) + " for h=" + std::to_string(s.height);
  if (s.parent != pattern(n, s.height, s.source)) return "mixed tree for h=" + std::to_string(s.height);
  return "";
}

}  // namespace

TEST(BestRecord, ConcurrentOffersKeepOneWholeOfferedTreeOfTheLowestHeight) {
  const int n = 3000, threads = 8, offers = 300;
  BestRecord best(n);
  EXPECT_EQ(best.height(), n + 1);
  std::vector<int> lowest(threads, n + 1);
  std::atomic<bool> done{false};
  std::vector<std::string> faults;
  // A reader takes snapshots all along: each must be one complete offered tree.
  std::thread reader([&] {
    int last = n + 1;
    while (!done.load()) {
      BestRecord::Snapshot s = best.snapshot();
      if (s.height > last) faults.push_back("height rose");
      last = s.height;
      if (s.height <= n) {
        std::string why = wholeTree(s, n);
        if (!why.empty()) faults.push_back(why);
      }
    }
  });
  std::vector<std::thread> offerers;
  for (int t = 0; t < threads; t++)
    offerers.emplace_back([&, t] {
      Rng rng;
      rng.seed(static_cast<uint64_t>(t) + 1);
      for (int i = 0; i < offers; i++) {
        // Heights fall slowly and often repeat among threads, so ties are common.
        const int h = 40 + rng.draw() % (400 - i);
        best.offer(h, pattern(n, h, t), h % 7, t);
        lowest[t] = std::min(lowest[t], h);
      }
    });
  for (std::thread& th : offerers) th.join();
  done = true;
  reader.join();
  EXPECT_TRUE(faults.empty()) << faults.front();

  int h = n + 1, source = threads;
  for (int t = 0; t < threads; t++)
    if (lowest[t] < h) h = lowest[t], source = t;
  const BestRecord::Snapshot s = best.snapshot();
  EXPECT_EQ(s.height, h);
  EXPECT_EQ(s.source, source);  // among equal heights the lowest index wins
  EXPECT_EQ(wholeTree(s, n), "");
  EXPECT_EQ(best.parent(), s.parent);
}

TEST(BestRecord, ProgressLineForEveryLowerHeightOnly) {
  std::FILE* progress = std::tmpfile();
  BestRecord best(4, progress, wallClock());
  const std::vector<int> t = {0, 1, 1, 2};
  EXPECT_TRUE(best.offer(3, t, 2, 1));
  EXPECT_FALSE(best.offer(3, t, 2, 2));  // same height, later search
  EXPECT_TRUE(best.offer(3, t, 2, 0));   // same height, earlier search: kept, not announced
  EXPECT_FALSE(best.offer(4, t, 2, 0));
  EXPECT_TRUE(best.offer(2, t, 2, 3));
  std::rewind(progress);
  std::vector<int> heights;
  char line[200];
  while (std::fgets(line, sizeof line, progress) != nullptr) {
    int h;
    double cpu, wall;
    ASSERT_EQ(std::sscanf(line, "c progress h=%d cpu=%lf wall=%lf\n", &h, &cpu, &wall), 3) << line;
    EXPECT_GE(cpu, 0.0);
    EXPECT_GE(wall, 0.0);
    heights.push_back(h);
  }
  std::fclose(progress);
  EXPECT_EQ(heights, (std::vector<int>{3, 2}));
}

TEST(BestRecord, BoundLineForEveryRiseOfTheBoundShown) {
  std::FILE* progress = std::tmpfile();
  BestRecord best(6, progress, wallClock());
  best.setHeightFloor(3);
  best.raiseBound(2);  // shown as the floor
  best.raiseBound(3);  // the same bound shown
  best.raiseBound(5);
  best.raiseBound(4);  // lower: kept at 5
  best.raiseBound(6);
  EXPECT_EQ(best.bound(), 6);
  std::rewind(progress);
  std::vector<int> bounds;
  char line[200];
  while (std::fgets(line, sizeof line, progress) != nullptr) {
    int lb;
    double cpu, wall;
    ASSERT_EQ(std::sscanf(line, "c bound lb=%d cpu=%lf wall=%lf\n", &lb, &cpu, &wall), 3) << line;
    bounds.push_back(lb);
  }
  std::fclose(progress);
  EXPECT_EQ(bounds, (std::vector<int>{3, 5, 6}));
  BestRecord quiet(6);
  quiet.raiseBound(4);
  EXPECT_EQ(quiet.bound(), 4);
}

TEST(Threads, ZeroMeansEveryAvailableCoreAndTheBudgetBoundsTheCount) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(availableCores(), CPU_COUNT(&set));
  Settings cfg;
  cfg.budget.threads = 0;
  EXPECT_EQ(searchCount(cfg), std::min(availableCores(), cfg.budget.nb_runs));
  struct Case {
    int threads, runs, searches;
  };
  for (Case c : {Case{1, 100, 1}, Case{6, 100, 6}, Case{8, 3, 3}, Case{4, 0, 1}, Case{4, -5, 1}}) {
    cfg.budget.threads = c.threads;
    cfg.budget.nb_runs = c.runs;
    EXPECT_EQ(searchCount(cfg), c.searches) << c.threads << " threads, " << c.runs << " runs";
  }
}

TEST(Threads, BudgetSharesAndSeeds) {
  for (int runs : {0, 1, 7, 100, 2147483647})
    for (int count : {1, 3, 8}) {
      int64_t sum = 0;
      for (int i = 0; i < count; i++) {
        const int64_t share = searchRunBudget(runs, i, count);
        EXPECT_LE(share, searchRunBudget(runs, 0, count));
        EXPECT_GE(share + 1, searchRunBudget(runs, 0, count));
        sum += share;
      }
      EXPECT_EQ(sum, runs) << count;
    }
  EXPECT_EQ(searchSeed(77, 0), 77u);
  std::vector<uint64_t> seeds;
  for (int i = 0; i < 16; i++) seeds.push_back(searchSeed(77, i));
  for (int i = 0; i < 16; i++)
    for (int j = i + 1; j < 16; j++) EXPECT_NE(seeds[i], seeds[j]);
  EXPECT_NE(searchSeed(77, 1), searchSeed(78, 1));
}

TEST(Threads, SearchCopyOwnsItsNeighbourArraysAndSharesTheSets) {
  Graph g = makeGraph(6, cycleEdges(6));
  Graph c = searchCopy(g);
  ASSERT_EQ(c.n, 6);
  for (int v = 0; v < 6; v++) {
    EXPECT_EQ(c.adjSets[v], g.adjSets[v]);
    EXPECT_NE(c.neighbors[v], g.neighbors[v]);
    for (int j = 0; j <= c.degree[v]; j++) EXPECT_EQ(c.neighbors[v][j], g.neighbors[v][j]);
  }
  std::swap(c.neighbors[0][0], c.neighbors[0][1]);
  EXPECT_NE(c.neighbors[0][0], g.neighbors[0][0]);
  EXPECT_EQ(areNeighbours(0, 1, c), 1);
  EXPECT_EQ(areNeighbours(0, 3, c), 0);
}

namespace {

struct Outcome {
  std::string summary;
  RunReport report;
};

// wallStart: the wall clock at the program's start (the wall limit counts from
// it), now by default.
Outcome runOn(const Graph& g, const Settings& cfg, int64_t wallStart = wallClock()) {
  std::FILE* out = std::tmpfile();
  RunOutputs io;
  io.wallStart = wallStart;
  Outcome o;
  o.report = runSearches(g, cfg, io);
  ResultOutputs results;
  results.out = out;
  results.lastName = "g.gr";
  writeResults(g, o.report, results);
  std::rewind(out);
  char buf[512];
  while (std::fgets(buf, sizeof buf, out) != nullptr) o.summary += buf;
  std::fclose(out);
  return o;
}

Settings budgeted(int algo, int threads, int runs) {
  Settings cfg;
  cfg.methods.algo = static_cast<BuildMethod>(algo);
  cfg.budget.threads = threads;
  cfg.budget.nb_runs = runs;
  cfg.budget.time_limit = 1000;
  cfg.separators.maxTimeSeparation = 1000;  // no search cut short by the clock
  cfg.separators.nbRunsSeparation = 3;      // quick runs: the sanitizer builds run these too
  cfg.methods.useExact = 0;              // the exact search works in slices of processor time
  cfg.budget.seed = 11;
  return cfg;
}

}  // namespace

// With a run budget and no time limit reached, the same seed and thread count
// give the same height and the same tree: each search makes a fixed share of
// the runs, bounded by its own trees, and ties go to the lowest index.
TEST(Threads, SameSeedCountAndBudgetGiveTheSameResult) {
  for (int algo : {0, 1, 2}) {
    SCOPED_TRACE(algo);
    Graph g1 = makeGraph(70, randomEdges(70, 170, 4)), g2 = makeGraph(70, randomEdges(70, 170, 4));
    Outcome a = runOn(g1, budgeted(algo, 3, 10)), b = runOn(g2, budgeted(algo, 3, 10));
    EXPECT_EQ(a.report.searches, 3);
    EXPECT_EQ(a.report.height, b.report.height);
    EXPECT_EQ(a.report.parent, b.report.parent);
    EXPECT_EQ(a.report.counts.runsMade, 10);
    EXPECT_NE(a.summary.find("/10 "), std::string::npos) << a.summary;
    EXPECT_NE(a.summary.find(" h=" + std::to_string(a.report.height) + " "), std::string::npos) << a.summary;
    std::vector<int> parent(70);
    for (int v = 0; v < 70; v++) parent[v] = a.report.parent[v] - 1;
    int h = 0;
    EXPECT_EQ(validateParents(g1, parent, h), "");
    EXPECT_EQ(h, a.report.height);
  }
}

// With every engine on, the budget makes them count work: three searches give
// the same tree and counts on a loaded processor as on an idle one.
TEST(Threads, EveryEngineOnSameSeedSameResultUnderLoad) {
  Settings cfg = budgeted(2, 3, 24);
  cfg.methods.useExact = 1;
  cfg.budget.countWork = 1;
  Graph g1 = makeGraph(70, randomEdges(70, 170, 4)), g2 = makeGraph(70, randomEdges(70, 170, 4));
  Outcome a = runOn(g1, cfg);
  Outcome b;
  whileBusy([&] { b = runOn(g2, cfg); });
  EXPECT_EQ(a.report.parent, b.report.parent);
  EXPECT_EQ(a.report.counts.runsMade, b.report.counts.runsMade);
  EXPECT_EQ(a.report.counts.lowerBound, b.report.counts.lowerBound);
  EXPECT_EQ(a.report.counts.hdec, b.report.counts.hdec);
}

// One search through the run module is the search of the calling thread: the
// same seed, the same budget, the same tree.
TEST(Threads, OneThreadIsTheSearchOfTheSeed) {
  for (int algo : {0, 1}) {
    SCOPED_TRACE(algo);
    Graph g1 = makeGraph(50, randomEdges(50, 120, 9)), g2 = makeGraph(50, randomEdges(50, 120, 9));
    Outcome a = runOn(g1, budgeted(algo, 1, 6));
    Search s(g2, budgeted(algo, 1, 6));
    testDecompose(s);
    EXPECT_EQ(a.report.height, s.bestHeight);
    EXPECT_EQ(a.report.parent, s.bestTree);
    EXPECT_EQ(a.report.counts.successfulRuns, s.counts.successfulRuns);
    EXPECT_EQ(a.report.nbCallsDecompose, s.nbCallsDecompose);
  }
}

// Counters are summed over the searches and the lowest tree of any is kept.
TEST(Threads, CountersAreSummedAndTheBestOfAllIsKept) {
  Graph g = makeGraph(60, randomEdges(60, 140, 2));
  Settings cfg = budgeted(1, 4, 12);
  Outcome all = runOn(g, cfg);
  EXPECT_EQ(all.report.counts.runsMade, 12);
  int lowest = 61, calls = 0;
  for (int i = 0; i < 4; i++) {
    Graph own = makeGraph(60, randomEdges(60, 140, 2));
    Settings one = cfg;
    one.budget.threads = 1;
    one.budget.seed = searchSeed(cfg.budget.seed, i);
    one.budget.nb_runs = searchRunBudget(cfg.budget.nb_runs, i, 4);
    Search s(own, one);
    testDecompose(s);
    lowest = std::min(lowest, s.bestHeight);
    calls += s.nbCallsDecompose;
  }
  EXPECT_EQ(all.report.height, lowest);
  EXPECT_EQ(all.report.nbCallsDecompose, calls);
}

namespace {

// The address space the process holds, in KB.
long addressSpaceKb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  long kb = 0;
  char line[256];
  while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmSize: %ld", &kb) == 1) break;
  if (status != nullptr) std::fclose(status);
  return kb;
}

// Runs the searches on g with the address space limited to what the process
// holds plus extraMb, in the child process of a death test, and writes
// "[out of memory, height]" to standard error.
[[noreturn]] void runWithin(const Graph& g, const Settings& cfg, long extraMb) {
  mallopt(M_ARENA_MAX, 1);
  const rlim_t bytes = static_cast<rlim_t>(addressSpaceKb() + extraMb * 1024) * 1024;
  const rlimit lim{bytes, bytes};
  setrlimit(RLIMIT_AS, &lim);
  RunOutputs io;
  io.err = nullptr;
  const RunReport r = runSearches(g, cfg, io);
  std::fprintf(stderr, "[%d %d]\n", r.outOfMemory ? 1 : 0, r.height);
  std::_Exit(0);
}

}  // namespace

// Tiny components need no search: 2,000,000 isolated vertices and an edge get
// their tree with 150 MB more address space than the process holds, where a
// search's tables of every vertex (about 200 bytes each) would not fit.
TEST(Runner, IsolatedVerticesNeedNoSearchTables) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's runtime does not run under an address-space limit";
#endif
  GTEST_FLAG_SET(death_test_style, "fast");
  const Graph g = makeGraph(2000000, {{0, 1}}, false);
  EXPECT_EXIT(runWithin(g, quick(2, 10), 150), testing::ExitedWithCode(0), "\\[0 2\\]");
}

// The searches run on the rest of the tiny components; what the run reports
// is the graph's: the heights announced and the bounds are at least the tiny
// components' (a triangle's 3, above the rest's star of depth 2), and a tree to
// start from is the result as it is unless a lower one is found (with a budget
// of 0 it is written back).
TEST(Runner, TinyComponentsSetApartReportTheWholeGraph) {
  const int n = 3000;
  Graph g = makeGraph(n, {{0, 1}, {0, 2}, {0, 3}, {4, 5}, {5, 6}, {6, 4}});
  // The star and the triangle as chains, every other vertex a root: height 4.
  std::vector<int> start(static_cast<size_t>(n), 0);
  for (int v : {1, 2, 3, 5, 6}) start[v] = v;
  for (int runs : {5, 0}) {
    SCOPED_TRACE(runs);
    std::vector<std::pair<int, int>> announced;
    RunOutputs io;
    io.err = nullptr;
    io.listener = [&](int height, int bound) { announced.push_back({height, bound}); };
    io.initialTree = &start;
    io.initialHeight = 4;
    const RunReport r = runSearches(g, quick(2, runs), io);
    if (runs == 0) {
      EXPECT_EQ(r.height, 4);
      EXPECT_EQ(r.parent, start);
      continue;
    }
    EXPECT_EQ(r.height, 3);
    EXPECT_EQ(r.counts.lowerBound, 3);
    std::vector<int> parent(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) parent[v] = r.parent[v] - 1;
    int h = 0;
    EXPECT_EQ(validateParents(g, parent, h), "");
    EXPECT_EQ(h, 3);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back().first, 3);
    for (auto [height, bound] : announced) {
      EXPECT_GE(height, 3);
      EXPECT_GE(bound, 3);
    }
  }
}

// The wall limit ends a run whose time limit is far away, with a valid tree, on
// one search as on several; one already passed when the run starts gives the
// depth-first-search forest at once, as the stop signal does.
TEST(Threads, WallLimitEndsTheRunWithATree) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    Graph g = makeGraph(3000, randomEdges(3000, 9000, 5));
    Settings cfg;
    cfg.budget.threads = threads;
    cfg.budget.time_limit = 1000;
    cfg.budget.wall_limit = 0.5;
    const int64_t t0 = wallClock();
    Outcome o = runOn(g, cfg, t0);
    EXPECT_LT(wallClock() - t0, 10000000);  // loose: the run would take 1000 s
    ASSERT_LE(o.report.height, 3000);
    std::vector<int> parent(3000);
    for (int v = 0; v < 3000; v++) parent[v] = o.report.parent[v] - 1;
    int h = 0;
    EXPECT_EQ(validateParents(g, parent, h), "");
    EXPECT_EQ(h, o.report.height);
  }
  Graph g = makeGraph(300, randomEdges(300, 900, 6));
  Settings cfg;
  cfg.budget.time_limit = 1000;
  cfg.budget.wall_limit = 1;
  Outcome o = runOn(g, cfg, wallClock() - 2000000);  // the program started 2 s ago
  EXPECT_EQ(o.report.counts.runsMade, 0);
  ASSERT_LE(o.report.height, 300);
  std::vector<int> parent(300);
  for (int v = 0; v < 300; v++) parent[v] = o.report.parent[v] - 1;
  int h = 0;
  EXPECT_EQ(validateParents(g, parent, h), "");
}

// Under a run budget, a wall limit or a fractional time limit not reached
// changes nothing: the same tree and counts.
TEST(Threads, LimitsNotReachedLeaveABudgetedRunAsItIs) {
  Graph g1 = makeGraph(70, randomEdges(70, 170, 4)), g2 = makeGraph(70, randomEdges(70, 170, 4));
  Graph g3 = makeGraph(70, randomEdges(70, 170, 4));
  Settings cfg = budgeted(2, 3, 10);
  cfg.budget.countWork = 1;
  Settings walled = cfg, fractional = cfg;
  walled.budget.wall_limit = 600;
  fractional.budget.time_limit = 999.5;
  Outcome a = runOn(g1, cfg), b = runOn(g2, walled), c = runOn(g3, fractional);
  for (const Outcome* o : {&b, &c}) {
    EXPECT_EQ(o->report.parent, a.report.parent);
    EXPECT_EQ(o->report.counts.runsMade, a.report.counts.runsMade);
    EXPECT_EQ(o->report.counts.hdec, a.report.counts.hdec);
  }
}
