// The library interface: graphs, options, solve with its callbacks and seeds, orderings, fill, check.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <ranvik/ranvik.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/text.h"
#include "fixtures.h"

namespace {

ranvik::Graph graphOf(int n, const EdgeList& edges) { return ranvik::Graph::fromEdges(n, edges); }

// Height of the elimination tree of an ordering (first eliminated first), by
// eliminating with fill: slow and independent of the library.
int orderingHeight(int n, const EdgeList& edges, const std::vector<int>& order) {
  std::vector<std::vector<char>> adj(static_cast<size_t>(n), std::vector<char>(static_cast<size_t>(n), 0));
  for (auto [u, v] : edges)
    if (u != v) adj[u][v] = adj[v][u] = 1;
  std::vector<int> pos(static_cast<size_t>(n)), parent(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; i++) pos[order[i]] = i;
  std::vector<char> gone(static_cast<size_t>(n), 0);
  for (int v : order) {
    std::vector<int> later;
    for (int u = 0; u < n; u++)
      if (!gone[u] && u != v && adj[v][u]) later.push_back(u);
    int first = -1;
    for (int u : later)
      if (first < 0 || pos[u] < pos[first]) first = u;
    parent[v] = first;
    for (int a : later)
      for (int b : later)
        if (a != b) adj[a][b] = 1;
    gone[v] = 1;
  }
  int h = 0;
  for (int v = 0; v < n; v++) {
    int d = 0;
    for (int x = v; x >= 0; x = parent[x]) d++;
    h = std::max(h, d);
  }
  return h;
}

// The figures of the symbolic factorization under an ordering, by elimination
// on a dense boolean matrix in the numbering of the steps: slow and independent
// of the library.
ranvik::Fill denseFill(int n, const EdgeList& edges, const std::vector<int>& order) {
  std::vector<int> step(static_cast<size_t>(n));
  for (int k = 0; k < n; k++) step[order[k]] = k;
  std::vector<std::vector<char>> lower(static_cast<size_t>(n), std::vector<char>(static_cast<size_t>(n), 0));
  for (auto [u, v] : edges)
    if (u != v) lower[std::max(step[u], step[v])][std::min(step[u], step[v])] = 1;
  int64_t entries = 0;
  for (const auto& row : lower) entries += std::count(row.begin(), row.end(), 1);
  ranvik::Fill f;
  std::vector<int> parent(static_cast<size_t>(n), -1);
  for (int j = 0; j < n; j++) {
    std::vector<int> below;
    for (int i = j + 1; i < n; i++)
      if (lower[i][j]) below.push_back(i);
    for (size_t a = 0; a < below.size(); a++)
      for (size_t b = a + 1; b < below.size(); b++) lower[below[b]][below[a]] = 1;
    const int count = 1 + static_cast<int>(below.size());
    f.nonzeros += count;
    f.flops += static_cast<double>(count) * count;
    f.front = std::max(f.front, count);
    if (!below.empty()) parent[j] = below[0];
  }
  std::vector<int> depth(static_cast<size_t>(n), 0);
  for (int j = n - 1; j >= 0; j--) {
    depth[j] = parent[j] < 0 ? 1 : depth[parent[j]] + 1;
    f.height = std::max(f.height, depth[j]);
  }
  f.fill = f.nonzeros - n - entries;
  return f;
}

std::string runProgram(const std::string& args) {
  const std::string cmd = std::string(RANVIK_BIN_DIR) + "/ranvik " + args + " 2>/dev/null";
  std::FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  ranvik::detail::appendStream(p, out);
  pclose(p);
  return out;
}

// The address space the process holds, in KB.
long addressSpaceKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kb = 0;
  while (status >> key)
    if (key == "VmSize:" && status >> kb) return kb;
  return 0;
}

// Solves g with the address space limited to what the process holds plus
// extraMb, in a child process of a death test, and writes the result's memory
// report to standard error as "[flag stars message]", stars 1 when the tree is
// the stars' forest below. The allocator's arenas are held to one, as the program
// holds them under a limit, so that the searches' thread does not reserve one.
[[noreturn]] void solveWithin(const ranvik::Graph& g, const ranvik::Options& o, long extraMb) {
  mallopt(M_ARENA_MAX, 1);
  const rlim_t bytes = static_cast<rlim_t>(addressSpaceKb() + extraMb * 1024) * 1024;
  const rlimit lim{bytes, bytes};
  setrlimit(RLIMIT_AS, &lim);
  const ranvik::Result r = ranvik::solve(g, o);
  // The stars of MemoryThatRunsOutIsReported (centres 0, 4, 8, ...), each hung from its centre.
  bool stars = r.height == 2 && static_cast<int>(r.parents.size()) == g.vertices();
  for (int v = 0; stars && v < g.vertices(); v++) stars = r.parents[v] == (v % 4 == 0 ? -1 : v - v % 4);
  std::fprintf(stderr, "[%d %d %s]\n", r.outOfMemory ? 1 : 0, stars ? 1 : 0, r.message.c_str());
  std::_Exit(0);
}

}  // namespace

// With a run budget the library and the program give the same tree for the
// same graph, options and seed.
TEST(Api, SameTreeAsTheProgram) {
  const EdgeList edges = randomEdges(80, 200, 9);
  const std::string path = testing::TempDir() + "api_same.gr";
  std::ofstream(path) << graphText(80, edges);
  for (bool exact : {true, false}) {
    SCOPED_TRACE(exact);
    const std::string text =
        runProgram("-file " + path + " -runs 12 -s 5 -save_solution -" + std::string(exact ? "" : " -no_exact"));
    std::istringstream is(text);
    int height;
    is >> height;
    std::vector<int> program(80);
    for (int& p : program) is >> p;
    ranvik::Options o;
    o.runs = 12;
    o.seed = 5;
    o.exact = exact;
    const ranvik::Result r = ranvik::solve(graphOf(80, edges), o);
    EXPECT_EQ(r.height, height);
    for (int v = 0; v < 80; v++) EXPECT_EQ(r.parents[v] + 1, program[v]) << v;
  }
}

// Solves at once in one process do not disturb each other: each gives a valid
// tree, and the same as when run alone.
TEST(Api, TwoSolvesAtOnce) {
  const EdgeList a = gridEdges(7, 7), b = randomEdges(50, 120, 3);
  ranvik::Options o;
  o.runs = 10;
  o.seed = 2;
  const ranvik::Result aloneA = ranvik::solve(graphOf(49, a), o), aloneB = ranvik::solve(graphOf(50, b), o);
  ranvik::Result ra, rb;
  std::thread t([&] { ra = ranvik::solve(graphOf(49, a), o); });
  rb = ranvik::solve(graphOf(50, b), o);
  t.join();
  int h = 0;
  EXPECT_EQ(ranvik::check(graphOf(49, a), ra.parents, &h), "");
  EXPECT_EQ(h, ra.height);
  EXPECT_EQ(ranvik::check(graphOf(50, b), rb.parents, &h), "");
  EXPECT_EQ(h, rb.height);
  EXPECT_EQ(ra.parents, aloneA.parents);
  EXPECT_EQ(rb.parents, aloneB.parents);
}

// A cancel ends the solve at once with its best tree; progress comes on the
// caller's thread with falling heights.
TEST(Api, CancelAndProgress) {
  const int side = 300;
  const ranvik::Graph g = graphOf(side * side, gridEdges(side, side));
  ranvik::Options o;
  o.timeLimit = 600;
  std::vector<int> heights;
  const auto caller = std::this_thread::get_id();
  bool otherThread = false;
  std::chrono::steady_clock::time_point asked{};
  ranvik::Callbacks cb;
  cb.progress = [&](const ranvik::Progress& p) {
    heights.push_back(p.height);
    otherThread = otherThread || std::this_thread::get_id() != caller;
  };
  cb.cancel = [&] {
    if (heights.empty()) return false;
    if (asked == std::chrono::steady_clock::time_point{}) asked = std::chrono::steady_clock::now();
    return true;
  };
  const ranvik::Result r = ranvik::solve(g, o, cb);
  const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(otherThread);
  ASSERT_FALSE(heights.empty());
  EXPECT_TRUE(std::is_sorted(heights.rbegin(), heights.rend()));
  EXPECT_EQ(r.height, heights.back());
  int h = 0;
  EXPECT_EQ(ranvik::check(g, r.parents, &h), "");
  EXPECT_EQ(h, r.height);
  EXPECT_LT(after, 10.0);  // far below the time limit: the cancel ended it
}

// A time limit of half a second of processor time ends the solve about then;
// a wall limit ends it at the limit even while a slow progress callback falls
// behind (the lower trees not yet reported are dropped), with a valid tree.
TEST(Api, DecimalTimeLimitAndWallLimit) {
  const int side = 150;
  const ranvik::Graph g = graphOf(side * side, gridEdges(side, side));
  struct Case {
    double timeLimit, wallLimit;
    bool sleeps;
  };
  for (const Case& c : {Case{0.5, 0, false}, Case{600, 1, true}, Case{600, 1.5, false}}) {
    SCOPED_TRACE(std::to_string(c.timeLimit) + " " + std::to_string(c.wallLimit));
    ranvik::Options o;
    o.timeLimit = c.timeLimit;
    o.wallLimit = c.wallLimit;
    o.seed = 3;
    ranvik::Callbacks cb;
    int reported = 0;
    cb.progress = [&](const ranvik::Progress&) {
      reported++;
      if (c.sleeps) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    const auto t0 = std::chrono::steady_clock::now();
    const ranvik::Result r = ranvik::solve(g, o, cb);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(took, 8.0);  // loose: the limits are 0.5 s and 1 s, not the 600 s
    EXPECT_GE(took, c.wallLimit > 0 ? c.wallLimit - 0.05 : 0.0);
    EXPECT_FALSE(r.cancelled);
    // A processor-time limit lets the run go on until its first tree; a wall
    // limit on a loaded machine may come before it (the forest is the result).
    if (c.wallLimit <= 0) {
      EXPECT_GE(reported, 1);
    }
    int h = 0;
    EXPECT_EQ(ranvik::check(g, r.parents, &h), "");
    EXPECT_EQ(h, r.height);
  }
}

// A tree given to start from is never worsened, and with no run it is the
// result. It is numbered as the result is: a result's tree is a start as it is.
TEST(Api, InitialTree) {
  const EdgeList edges = randomEdges(60, 150, 4);
  const ranvik::Graph g = graphOf(60, edges);
  ranvik::Options o;
  o.runs = 3;
  const ranvik::Result first = ranvik::solve(g, o);
  o.startFrom(first);
  EXPECT_EQ(o.initialTree, first.parents);
  o.runs = 0;
  const ranvik::Result back = ranvik::solve(g, o);
  EXPECT_EQ(back.height, first.height);
  EXPECT_EQ(back.parents, first.parents);
  o.runs = 5;
  o.seed = 9;
  EXPECT_LE(ranvik::solve(g, o).height, first.height);
  // A result without a tree is no start.
  o.runs = 0;
  o.initialTree.clear();
  o.startFrom(ranvik::solve(g, o));
  EXPECT_TRUE(o.initialTree.empty());
}

// A tree refused as a start is described with the vertices numbered from 0.
TEST(Api, InitialTreeRefused) {
  const ranvik::Graph path = graphOf(3, pathEdges(3));
  for (const auto& [tree, message] : std::vector<std::pair<std::vector<int>, std::string>>{
           {{-1, 0, 3}, "the initial tree is refused: parent 3 of vertex 2 out of range -1..2"},
           {{-1, 0, -2}, "the initial tree is refused: parent -2 of vertex 2 out of range -1..2"},
           {{-1, -1, 1}, "the initial tree is refused: edge 0-1: neither end is an ancestor of the other"},
           {{1, 0, 1}, "the initial tree is refused: cycle in the parent links: 0 -> 1 -> 0"},
           {{-1, 0}, "the initial tree has 2 vertices, the graph 3"},
       }) {
    ranvik::Options o;
    o.initialTree = tree;
    try {
      ranvik::solve(path, o);
      ADD_FAILURE() << "accepted: " << message;
    } catch (const ranvik::Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// A callback that throws ends the solve: CallbackError holds the best tree
// found until then and the callback's own exception, of any type.
TEST(Api, CallbackThatThrowsKeepsTheTree) {
  const int n = 4000;
  const EdgeList edges = randomEdges(n, 16000, 2);
  const ranvik::Graph g = graphOf(n, edges);
  ranvik::Options o;
  o.timeLimit = 300;
  for (bool fromProgress : {true, false}) {
    SCOPED_TRACE(fromProgress);
    int seen = 0, seenAtThrow = -1;
    ranvik::Callbacks cb;
    cb.progress = [&](const ranvik::Progress&) {
      seen++;
      if (!fromProgress) return;
      seenAtThrow = seen;
      throw std::runtime_error("seen");
    };
    cb.cancel = [&]() -> bool {
      if (fromProgress || seen == 0) return false;
      seenAtThrow = seen;
      throw 7;
    };
    try {
      ranvik::solve(g, o, cb);
      ADD_FAILURE() << "no exception";
    } catch (const ranvik::CallbackError& e) {
      EXPECT_EQ(seen, seenAtThrow);  // no progress call after a callback threw
      EXPECT_TRUE(e.result.cancelled);
      int h = 0;
      EXPECT_EQ(ranvik::check(g, e.result.parents, &h), "");
      EXPECT_EQ(h, e.result.height);
      EXPECT_LE(e.result.height, n);
      try {
        e.rethrow_nested();
      } catch (const std::runtime_error& inner) {
        EXPECT_TRUE(fromProgress);
        EXPECT_STREQ(inner.what(), "seen");
        EXPECT_STREQ(e.what(), "a callback ended the solve: seen");
      } catch (int inner) {
        EXPECT_FALSE(fromProgress);
        EXPECT_EQ(inner, 7);
        EXPECT_STREQ(e.what(), "a callback ended the solve: an exception not derived from std::exception");
      }
    }
  }
}

// Memory that runs out after the graph is built is reported as the program
// reports it: the flag and the program's line, whether the result is the
// depth-first-search forest (no tree had been found) or the best tree found
// until then (here the tree given to start from). 500,000 stars of four vertices
// (isolated vertices would need no search): the graph's copy and the forest fit
// in 150 MB more, a search's tables do not.
TEST(Api, MemoryThatRunsOutIsReported) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's runtime does not run under an address-space limit";
#endif
  GTEST_FLAG_SET(death_test_style, "fast");
  const int n = 2000000;
  std::vector<std::pair<int, int>> edges;
  for (int c = 0; c < n; c += 4)
    for (int leaf = c + 1; leaf < c + 4; leaf++) edges.push_back({c, leaf});
  const ranvik::Graph g = ranvik::Graph::fromEdges(n, edges);
  ranvik::Options o;
  o.timeLimit = 5;
  EXPECT_EXIT(solveWithin(g, o, 150), testing::ExitedWithCode(0),
              "\\[1 1 ranvik: memory ran out: 1 of 1 searches stopped early; no tree had been found: the result is "
              "the depth-first-search forest\\]");
  o.initialTree.resize(n);
  for (int v = 0; v < n; v++) o.initialTree[v] = v % 4 == 0 ? -1 : v - v % 4;
  EXPECT_EXIT(solveWithin(g, o, 150), testing::ExitedWithCode(0),
              "\\[1 1 ranvik: memory ran out: 1 of 1 searches stopped early; the result is the best tree found until "
              "then\\]");
  // Without a limit, nothing to report.
  o.initialTree.clear();
  const ranvik::Result r = ranvik::solve(g, o);
  EXPECT_FALSE(r.outOfMemory);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(r.height, 2);
}

TEST(Api, InvalidOptionsAndGraphs) {
  const ranvik::Graph g = graphOf(4, pathEdges(4));
  auto expectError = [&](auto change, const char* word) {
    ranvik::Options o;
    change(o);
    try {
      ranvik::solve(g, o);
      ADD_FAILURE() << "accepted: " << word;
    } catch (const ranvik::Error& e) {
      EXPECT_NE(std::string(e.what()).find(word), std::string::npos) << e.what();
    }
  };
  expectError([](ranvik::Options& o) { o.timeLimit = -1; }, "timeLimit");
  expectError([](ranvik::Options& o) { o.timeLimit = -0.5; }, "timeLimit");
  expectError([](ranvik::Options& o) { o.timeLimit = std::nan(""); }, "timeLimit");
  expectError([](ranvik::Options& o) { o.timeLimit = HUGE_VAL; }, "timeLimit");
  expectError([](ranvik::Options& o) { o.wallLimit = std::nan(""); }, "wallLimit");
  expectError([](ranvik::Options& o) { o.wallLimit = HUGE_VAL; }, "wallLimit");
  expectError([](ranvik::Options& o) { o.threads = 5000; }, "threads");
  expectError([](ranvik::Options& o) { o.ratioMin = 0; }, "ratios");
  expectError([](ranvik::Options& o) { o.ratioMin = 60; }, "ratios");
  expectError([](ranvik::Options& o) { o.flushes = 0; }, "flushes");
  expectError([](ranvik::Options& o) { o.initialTree = {-1, 0}; }, "initial tree");
  EXPECT_THROW(ranvik::Graph::fromEdges(3, {{0, 3}}), ranvik::Error);
  EXPECT_THROW(ranvik::Graph::fromEdges(-1, {}), ranvik::Error);
  EXPECT_THROW(ranvik::Graph::read("/nonexistent/g.gr"), ranvik::Error);
  EXPECT_THROW(ranvik::Graph::read("/dev/null", "png"), ranvik::Error);
  // Repeats and self-loops are tolerated.
  const ranvik::Graph loops = ranvik::Graph::fromEdges(3, {{0, 1}, {1, 0}, {2, 2}, {1, 2}});
  EXPECT_EQ(loops.neighbours(1), (std::vector<int>{0, 2}));
  EXPECT_EQ(ranvik::solve(loops).height, 2);
}

namespace {

// The line the program prints on standard error for its command line (the
// options and their arguments as words), without "ranvik: ".
std::string programMessage(const std::vector<std::string>& words) {
  std::string cmd = std::string(RANVIK_BIN_DIR) + "/ranvik";
  for (const std::string& w : words) cmd += " '" + w + "'";
  std::FILE* p = popen((cmd + " </dev/null 2>&1 >/dev/null").c_str(), "r");
  std::string line;
  for (int c; (c = std::fgetc(p)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
  pclose(p);
  return line.rfind("ranvik: ", 0) == 0 ? line.substr(8) : "<not a message: " + line + ">";
}

// The bounds of one "lo..hi" of OptionInfo::values.
std::pair<int64_t, int64_t> bounds(const std::string& range) {
  const size_t dots = range.find("..");
  return {std::stoll(range.substr(0, dots)), std::stoll(range.substr(dots + 2))};
}

// A value within the range, and one the program refuses as out of range (a
// number past the range, or past int when the range is all of int).
std::string within(const std::string& range) {
  const auto [lo, hi] = bounds(range);
  return std::to_string(std::clamp<int64_t>(1, lo, hi));
}
std::string outside(const std::string& range) {
  const auto [lo, hi] = bounds(range);
  if (hi < INT32_MAX) return std::to_string(hi + 1);
  if (lo > INT32_MIN) return std::to_string(lo - 1);
  return "2147483648";
}

}  // namespace

// Every option of the solver is set by name with a value its range admits and
// the solve takes it; a value out of range is refused with the program's own
// message for it. The program's options are refused by name.
TEST(Api, SetTakesEveryOptionOfTheSolver) {
  const EdgeList edges = randomEdges(12, 20, 3);
  int solverOptions = 0;
  for (const ranvik::OptionInfo& info : ranvik::listOptions()) {
    SCOPED_TRACE(info.name);
    ranvik::Options o;
    if (info.programOnly) {
      try {
        o.set(info.name, "x");
        ADD_FAILURE() << "accepted";
      } catch (const ranvik::Error& e) {
        EXPECT_NE(std::string(e.what()).find("belongs to the program ranvik"), std::string::npos) << e.what();
      }
      continue;
    }
    solverOptions++;
    std::string good, bad;
    if (info.kind == "switch") {
      good = "";
      bad = "2";
    } else if (info.kind == "integer") {
      good = within(info.values);
      bad = outside(info.values);
    } else if (info.kind == "integers") {
      const std::string first = info.values.substr(0, info.values.find(' '));
      const std::string second = info.values.substr(info.values.find(' ') + 1);
      good = within(first) + " " + within(second);
      bad = outside(first) + " " + within(second);
    } else {
      ASSERT_EQ(info.kind, "seconds");
      good = "0.5";
      bad = "1e3";
    }
    o.timeLimit = 0.2;
    o.set(info.name, good);
    o.validate();
    const ranvik::Result r = ranvik::solve(graphOf(12, edges), o);
    int h = 0;
    EXPECT_EQ(ranvik::check(graphOf(12, edges), r.parents, &h), "");
    EXPECT_EQ(h, r.height);

    try {
      o.set(info.name, bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const ranvik::Error& e) {
      if (info.kind == "switch") {
        EXPECT_EQ(std::string(e.what()), "option -" + info.name +
                                             " is a switch: \"\", 1 or true gives it, 0 or false leaves it out, not '2'");
      } else {
        std::vector<std::string> words = {"-" + info.name};
        std::istringstream values(bad);
        for (std::string w; values >> w;) words.push_back(w);
        EXPECT_EQ(std::string(e.what()), programMessage(words));
      }
    }
  }
  EXPECT_GT(solverOptions, 30);
}

// What set() gives a solve is what the program's options give a run: the same
// graph, options and seed give the program's tree, and the seed of -s is the
// result's.
TEST(Api, SetWritesWhatTheProgramsOptionsWrite) {
  const EdgeList edges = randomEdges(90, 240, 12);
  const std::string path = testing::TempDir() + "api_set.gr";
  std::ofstream(path) << graphText(90, edges);
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {{"separe", ""}, {"ratios", "10 40"}, {"flushes", "21"}, {"eval", "0"}, {"no_exact", "1"}},
      {{"greedy", "true"}, {"no_swaps", ""}, {"threshold", "3"}, {"per_chrand_C", "5"}},
      {{"no_flow", ""}, {"sep_runs", "4"}, {"anneal", "0"}, {"tree_height_eval", "150"}, {"no_pullup", ""}},
  };
  for (const auto& named : cases) {
    std::string args = "-file " + path + " -runs 12 -s 5 -save_solution -";
    ranvik::Options o;
    o.set("runs", "12");
    o.set("s", "5");
    for (const auto& [name, value] : named) {
      o.set(name, value);
      args += " -" + name + (value == "" || value == "1" || value == "true" ? "" : " " + value);
    }
    SCOPED_TRACE(args);
    std::istringstream is(runProgram(args));
    int height = 0;
    is >> height;
    std::vector<int> program(90);
    for (int& p : program) is >> p;
    const ranvik::Result r = ranvik::solve(graphOf(90, edges), o);
    EXPECT_EQ(r.seed, 5u);
    EXPECT_EQ(r.height, height);
    for (int v = 0; v < 90; v++) EXPECT_EQ(r.parents[v] + 1, program[v]) << v;
  }
}

// The options set by name are applied after the typed fields, in the order
// given, whichever was written first; a switch left out records nothing.
TEST(Api, SetIsAppliedAfterTheTypedFields) {
  const ranvik::Graph g = graphOf(40, randomEdges(40, 100, 5));
  ranvik::Options o;
  o.set("no_exact");  // no stop at a proven optimum: the budget is spent
  o.set("runs", "7");
  o.runs = 3;
  o.seed = 9;
  o.set("s", "11");
  EXPECT_EQ(ranvik::solve(g, o).runs, 7);
  EXPECT_EQ(ranvik::solve(g, o).seed, 11u);
  o.set("runs", "4");  // a later one wins
  o.randomSeed = true;
  EXPECT_EQ(ranvik::solve(g, o).runs, 4);
  EXPECT_EQ(ranvik::solve(g, o).seed, 11u);

  ranvik::Options left;
  left.set("no_flow", "0");
  left.set("no_exact", "false");
  EXPECT_TRUE(left.named.empty());
}

TEST(Api, SetRefusesBadNamesAndValues) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"bogus", "", "unknown option 'bogus'"},
      {"-flushes", "5", "unknown option '-flushes'"},
      {"flushes", "", "option -flushes needs an argument"},
      {"flushes", "5 6", "option -flushes: '5 6' is not a whole decimal number"},
      {"ratios", "5", "option -ratios needs two arguments"},
      {"ratios", "5 6 7", "option -ratios takes two arguments, not 3"},
      {"ratios", "60 50", "option -ratios: the smallest side 60 is above the largest 50"},
      {"time", "0.1234567", "option -time: '0.1234567' is not a number"},
      {"no_flow", "yes", "option -no_flow is a switch: \"\", 1 or true gives it, 0 or false leaves it out, not 'yes'"},
      {"trace", "",
       "option -trace belongs to the program ranvik (its files and printing); the library takes only the solver's "
       "options"},
      {"h", "", "option -h belongs to the program ranvik (its files and printing); the library takes only the solver's "
                "options"},
  };
  for (const auto& [name, value, message] : cases) {
    SCOPED_TRACE(name + " " + value);
    ranvik::Options o;
    try {
      o.set(name, value);
      ADD_FAILURE() << "accepted";
    } catch (const ranvik::Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_TRUE(o.named.empty());
  }
  // A list written directly is checked by validate(), and so by solve().
  ranvik::Options o;
  o.named.emplace_back("flushes", "0");
  try {
    ranvik::solve(graphOf(3, pathEdges(3)), o);
    ADD_FAILURE() << "accepted";
  } catch (const ranvik::Error& e) {
    EXPECT_EQ(std::string(e.what()), "option -flushes: the number of flushes must be at least 1");
  }
}

// The typed fields' defaults are the ones the option table lists.
TEST(Api, TypedDefaultsAreTheTablesDefaults) {
  std::map<std::string, std::string> defaults;
  for (const ranvik::OptionInfo& info : ranvik::listOptions()) defaults[info.name] = info.defaultValue;
  const ranvik::Options o;
  EXPECT_EQ(defaults["time"], "30");
  EXPECT_EQ(std::stod(defaults["time"]), o.timeLimit);
  EXPECT_EQ(defaults["wall"], "none");
  EXPECT_EQ(o.wallLimit, 0);
  EXPECT_EQ(std::to_string(o.threads), defaults["threads"]);
  EXPECT_EQ(std::to_string(o.separatorRuns), defaults["sep_runs"]);
  EXPECT_EQ(std::to_string(o.flushes), defaults["flushes"]);
  EXPECT_EQ(std::to_string(o.ratioMin) + " " + std::to_string(o.ratioMax), defaults["ratios"]);
  EXPECT_EQ(std::to_string(o.threshold), defaults["threshold"]);
  EXPECT_EQ(o.method == ranvik::Method::hybrid, defaults["hybrid"] == "on");
  EXPECT_EQ(defaults["separe"], "off");
  EXPECT_EQ(defaults["greedy"], "off");
  EXPECT_EQ(o.exact, defaults["no_exact"] == "off");
  EXPECT_EQ(o.improve, defaults["no_improve"] == "off");
  EXPECT_EQ(o.flow, defaults["no_flow"] == "off");
}

// The ordering's elimination tree, computed here by elimination with fill, is
// no higher than the tree; check() refuses what is not an elimination forest.
TEST(Api, OrderAndCheck) {
  for (const auto& [n, edges] : {std::pair{30, randomEdges(30, 60, 1)}, std::pair{36, gridEdges(6, 6)},
                                  std::pair{10, pathEdges(10)}}) {
    ranvik::Options o;
    o.runs = 4;
    const ranvik::Result r = ranvik::solve(graphOf(n, edges), o);
    const std::vector<int> order = r.order();
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(static_cast<size_t>(n));
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);
    EXPECT_LE(orderingHeight(n, edges, order), r.height);
    EXPECT_EQ(r.permutation(), order);
    const std::vector<int> inverse = r.inversePermutation();
    ASSERT_EQ(inverse.size(), order.size());
    for (int k = 0; k < n; k++) EXPECT_EQ(inverse[order[k]], k);
  }
  const ranvik::Graph path = graphOf(3, pathEdges(3));
  EXPECT_NE(ranvik::check(path, {-1, -1, 1}), "");  // edge 0-1 between two roots
  EXPECT_NE(ranvik::check(path, {1, 0, 1}), "");    // a cycle
  EXPECT_NE(ranvik::check(path, {-1, 0}), "");      // too short
  int h = 0;
  EXPECT_EQ(ranvik::check(path, {1, -1, 1}, &h), "");
  EXPECT_EQ(h, 2);
}

// fill() gives the figures of a dense elimination, on graphs with repeated
// edges, self-loops, isolated vertices and several components, under orderings
// good and bad; an ordering that is not a permutation is refused.
TEST(Api, FillAgreesWithDenseElimination) {
  EdgeList twoParts = gridEdges(3, 4);
  for (auto [u, v] : cycleEdges(7)) twoParts.emplace_back(u + 12, v + 12);
  EdgeList repeats = randomEdges(25, 50, 8);
  repeats.insert(repeats.end(), {{3, 3}, {4, 7}, {7, 4}, {4, 7}});
  const std::vector<std::pair<int, EdgeList>> graphs = {
      {0, {}}, {5, {}}, {12, pathEdges(12)}, {10, starEdges(9)}, {30, gridEdges(5, 6)}, {7, cliqueEdges(7)},
      {40, randomEdges(40, 100, 2)}, {21, twoParts}, {27, repeats}};
  for (const auto& [n, edges] : graphs) {
    SCOPED_TRACE("n=" + std::to_string(n) + " m=" + std::to_string(edges.size()));
    const ranvik::Graph g = graphOf(n, edges);
    ranvik::Options o;
    o.runs = 3;
    std::vector<std::vector<int>> orders = {ranvik::solve(g, o).permutation(), std::vector<int>(n)};
    std::iota(orders[1].begin(), orders[1].end(), 0);
    orders.push_back(std::vector<int>(orders[1].rbegin(), orders[1].rend()));
    for (unsigned seed : {1u, 2u}) {
      orders.push_back(orders[1]);
      std::shuffle(orders.back().begin(), orders.back().end(), std::mt19937(seed));
    }
    for (const std::vector<int>& order : orders) {
      const ranvik::Fill got = ranvik::fill(g, order), want = denseFill(n, edges, order);
      EXPECT_EQ(got.nonzeros, want.nonzeros);
      EXPECT_EQ(got.fill, want.fill);
      EXPECT_EQ(got.flops, want.flops);
      EXPECT_EQ(got.height, want.height);
      EXPECT_EQ(got.front, want.front);
    }
  }
  const ranvik::Graph path = graphOf(3, pathEdges(3));
  const std::vector<std::pair<std::vector<int>, std::string>> refused = {
      {{0, 1}, "the ordering has 2 vertices, the graph 3"},
      {{0, 3, 1}, "the ordering's entry 1: vertex 3 out of range 0..2"},
      {{2, 0, 2}, "the ordering's entry 2: vertex 2 already at entry 0"}};
  for (const auto& [order, message] : refused) {
    try {
      ranvik::fill(path, order);
      ADD_FAILURE() << "accepted: " << message;
    } catch (const ranvik::Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// A seed drawn at random is reported, and with it the same budget gives the
// same tree again; a seed given is reported as given.
TEST(Api, DrawnSeedIsReportedAndRepeats) {
  const ranvik::Graph g = graphOf(60, randomEdges(60, 150, 4));
  ranvik::Options o;
  o.runs = 6;
  o.seed = 77;
  o.randomSeed = true;
  const ranvik::Result a = ranvik::solve(g, o), b = ranvik::solve(g, o);
  EXPECT_NE(a.seed, b.seed);
  for (const ranvik::Result& r : {a, b}) {
    EXPECT_LE(r.seed, uint64_t{2147483647});
    ranvik::Options again;
    again.runs = 6;
    again.seed = r.seed;
    const ranvik::Result repeated = ranvik::solve(g, again);
    EXPECT_EQ(repeated.seed, r.seed);
    EXPECT_EQ(repeated.parents, r.parents);
  }
}

// The program's -trace names the seed of a run without -s (the calendar time),
// as -s takes it back; the library with that seed gives the program's tree.
// --version is the library's version.
TEST(Api, ProgramTraceNamesItsSeed) {
  const EdgeList edges = randomEdges(70, 180, 6);
  const std::string graph = testing::TempDir() + "api_seed.gr", solution = testing::TempDir() + "api_seed.sol";
  std::ofstream(graph) << graphText(70, edges);
  const std::string trace = runProgram("-file " + graph + " -runs 5 -trace -save_solution " + solution);
  const size_t at = trace.find("\nseed=");
  ASSERT_NE(at, std::string::npos) << trace;
  const uint64_t seed = std::stoull(trace.substr(at + 6));
  std::ifstream in(solution);
  int height;
  in >> height;
  std::vector<int> program(70);
  for (int& p : program) in >> p;
  ranvik::Options o;
  o.runs = 5;
  o.seed = seed;
  const ranvik::Result r = ranvik::solve(graphOf(70, edges), o);
  EXPECT_EQ(r.height, height);
  for (int v = 0; v < 70; v++) EXPECT_EQ(r.parents[v] + 1, program[v]) << v;
  EXPECT_NE(runProgram("-file " + graph + " -runs 0 -trace -s -1").find("\nseed=-1\n"), std::string::npos);
  EXPECT_EQ(runProgram("--version"), "ranvik " + std::string(ranvik::version()) + "\n");
}
