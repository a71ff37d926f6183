// Elimination trees of orderings, and METIS's nested dissection orderings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "io/check.h"
#include "fixtures.h"
#include "core/graph.h"
#include "construct/nested.h"
#include "io/settings.h"
#include "io/stopsignal.h"

using namespace ranvik::detail;

namespace {

// The elimination tree's parents found the slow way, straight from the
// definition: v's parent is the earliest later vertex that v reaches through
// vertices eliminated before v (0-based, -1 for a root or a vertex outside order).
std::vector<int> slowParents(const Graph& g, const std::vector<int>& order) {
  // A position of -1 marks a vertex outside order, which the search below skips.
  std::vector<int> pos(static_cast<size_t>(g.n), -1), parent(static_cast<size_t>(g.n), -1);
  for (size_t i = 0; i < order.size(); i++) pos[order[i]] = static_cast<int>(i);
  // seen holds the start vertex of the last search that reached each vertex. Marks of earlier
  // searches never equal the current v, so nothing has to be cleared between searches.
  std::vector<int> seen(static_cast<size_t>(g.n), -1), queue;
  for (int v : order) {
    queue.assign(1, v);
    seen[v] = v;
    int best = -1;
    for (size_t q = 0; q < queue.size(); q++) {
      const int x = queue[q];
      for (int j = 0; j < g.degree[x]; j++) {
        const int u = g.neighbors[x][j];
        if (pos[u] < 0 || seen[u] == v) continue;
        seen[u] = v;
        // Only vertices eliminated before v are walked through; a later one ends its branch and
        // competes for the earliest position. On the path 0-1-2 with order 0, 2, 1, the searches
        // from 0 and from 2 both stop at 1, their parent. The search from 1 walks through both,
        // meets nothing later and leaves 1 a root.
        if (pos[u] < pos[v]) {
          queue.push_back(u);
        } else if (best < 0 || pos[u] < pos[best]) {
          best = u;
        }
      }
    }
    parent[v] = best;
  }
  return parent;
}

// The subgraph that the vertices of order induce, its vertices numbered by their
// places in order, and the parents renumbered the same way (0-based, -1 root).
Graph inducedGraph(const Graph& g, const std::vector<int>& order) {
  std::vector<int> local(static_cast<size_t>(g.n), -1);
  for (size_t i = 0; i < order.size(); i++) local[order[i]] = static_cast<int>(i);
  EdgeList e;
  for (int v : order)
    for (int j = 0; j < g.degree[v]; j++) {
      const int u = g.neighbors[v][j];
      // An edge stands in the neighbour arrays of both its ends; v < u takes it once, and would
      // drop a self-loop.
      if (local[u] >= 0 && v < u) e.push_back({local[v], local[u]});
    }
  return makeGraph(static_cast<int>(order.size()), e, false);
}

// Checks an elimination tree of order on the subgraph its vertices induce:
// valid, of the returned height, equal to the slow computation's, the other
// entries of parent untouched (kUntouched).
constexpr int kUntouched = -7;

// Two numberings meet here: parent is 1-based with 0 for a root, while slowParents and checkForest
// use 0-based parents with -1. A failed ASSERT leaves only this function, so the calling test goes
// on with its next case.
void expectTree(const Graph& g, const std::vector<int>& order, const std::vector<int>& parent, int height,
                const std::string& name) {
  const std::vector<int> slow = slowParents(g, order);
  std::vector<int> inOrder(static_cast<size_t>(g.n), 0);
  for (int v : order) inOrder[v] = 1;
  for (int v = 0; v < g.n; v++) {
    if (!inOrder[v]) {
      // kUntouched is negative, so it cannot be mistaken for a root (0) or a parent (1 to n); any
      // write to a vertex outside the order shows up.
      EXPECT_EQ(parent[v], kUntouched) << name << ": vertex " << v << " outside the order";
      continue;
    }
    ASSERT_EQ(parent[v] - 1, slow[v]) << name << ": parent of " << v;
  }
  std::vector<int> local(static_cast<size_t>(g.n), -1), localParent(order.size());
  for (size_t i = 0; i < order.size(); i++) local[order[i]] = static_cast<int>(i);
  // Parents are renumbered by place in order, as inducedGraph does with the vertices: for order
  // {4, 2} and parent[4] = 3, meaning vertex 2, localParent[0] becomes 1. The loop above has
  // matched each parent with the slow one, which is a vertex of order, so local[p - 1] is not -1
  // here.
  for (size_t i = 0; i < order.size(); i++) {
    const int p = parent[order[i]];
    localParent[i] = p == 0 ? -1 : local[p - 1];
  }
  const CheckResult r = checkForest(inducedGraph(g, order), localParent);
  ASSERT_TRUE(r.valid) << name << ": " << r.violation;
  EXPECT_EQ(height, r.height) << name;
}

// n may exceed the number of vertices that the edges touch; the rest are isolated and must come
// out as roots of their own.
struct Fixture {
  const char* name;
  int n;
  EdgeList edges;
};

// The path takes vertices 0 to 5 and the 3 by 4 grid, shifted by 6, takes 6 to 17. The table below
// gives this graph 20 vertices.
EdgeList twoComponentsAndIsolated() {
  EdgeList e = pathEdges(6);
  for (auto [u, v] : gridEdges(3, 4)) e.push_back({u + 6, v + 6});
  return e;  // vertices 18 and 19 are isolated
}

// Each grid edge comes a second time with its ends swapped, and vertices 0, 3, ..., 15 get a
// self-loop. Neither changes which vertices reach each other, so the elimination trees are those
// of the plain grid.
EdgeList withLoopsAndRepeats() {
  EdgeList e = gridEdges(4, 4);
  for (auto [u, v] : gridEdges(4, 4)) e.push_back({v, u});
  for (int v = 0; v < 16; v += 3) e.push_back({v, v});
  return e;
}

// The table is built on the first call and shared by the tests after that, so it must stay
// constant.
const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> table = {
      {"empty graph", 0, {}},
      {"one vertex", 1, {}},
      {"edgeless", 5, {}},
      {"path", 17, pathEdges(17)},
      {"cycle", 12, cycleEdges(12)},
      {"star", 11, starEdges(10)},
      {"grid", 35, gridEdges(5, 7)},
      {"clique", 8, cliqueEdges(8)},
      {"two components and isolated vertices", 20, twoComponentsAndIsolated()},
      {"self-loops and repeated edges", 16, withLoopsAndRepeats()},
      {"random sparse", 120, randomEdges(120, 180, 3)},
      {"random dense", 40, randomEdges(40, 400, 4)},
  };
  return table;
}

// Orders of every fixture: natural, reversed, shuffled, and on a shuffled half.
std::vector<std::pair<std::string, std::vector<int>>> ordersOf(int n, unsigned seed) {
  std::vector<int> natural(static_cast<size_t>(n));
  std::iota(natural.begin(), natural.end(), 0);
  std::vector<int> reversed(natural.rbegin(), natural.rend());
  std::mt19937 gen(seed);
  std::vector<int> shuffled = natural;
  std::shuffle(shuffled.begin(), shuffled.end(), gen);
  // n / 2 rounds down: 17 vertices give a half of 8, and a single vertex gives an empty order,
  // where parent must stay wholly untouched.
  std::vector<int> half(shuffled.begin(), shuffled.begin() + n / 2);
  return {{"natural", natural}, {"reversed", reversed}, {"shuffled", shuffled}, {"half", half}};
}

TEST(EliminationTree, MatchesTheSlowComputationOnEveryOrder) {
  NestedWorkspace ws;  // shared by all cases: sizes go up and down
  unsigned seed = 1;
  for (const Fixture& f : fixtures()) {
    Graph g = makeGraph(f.n, f.edges);
    // The seed moves on with each fixture, so each has its own shuffle, and the shuffles are the
    // same in every run of the test.
    for (const auto& [how, order] : ordersOf(f.n, seed++)) {
      std::vector<int> parent(static_cast<size_t>(f.n), kUntouched);
      const int h = eliminationTree(ws, g, order, parent);
      expectTree(g, order, parent, h, std::string(f.name) + ", " + how);
      // The workspace goes on to the next case, often of another size, so a call must hand back
      // index with -1 for every vertex of the graph.
      for (int v = 0; v < f.n; v++) ASSERT_EQ(ws.index[v], -1) << f.name << ": index left set";
    }
  }
}

TEST(EliminationTree, KnownHeights) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    std::vector<int> order;
    // Counted in vertices, not edges, and taken over the tallest tree of a forest: the two side by
    // side paths of 3 give 3, not 6.
    int height;
  };
  // The order alone decides the height. Eliminating a star's centre first joins its 5 leaves to
  // one another, so all 6 vertices form a chain; with the centre last each leaf hangs directly
  // from it. For the path with its middle last, 0 and 2 hang from 1, 4 and 6 from 5, and 1 and 5
  // from 3, which makes 3 levels.
  const std::vector<Case> cases = {
      {"empty", 0, {}, {}, 0},
      {"one vertex", 1, {}, {0}, 1},
      {"star, centre last", 6, starEdges(5), {1, 2, 3, 4, 5, 0}, 2},
      {"star, centre first", 6, starEdges(5), {0, 1, 2, 3, 4, 5}, 6},
      {"path, middle last", 7, pathEdges(7), {0, 2, 1, 4, 6, 5, 3}, 3},
      {"path, end to end", 7, pathEdges(7), {0, 1, 2, 3, 4, 5, 6}, 7},
      {"two paths side by side", 6, {{0, 1}, {1, 2}, {3, 4}, {4, 5}}, {0, 1, 2, 3, 4, 5}, 3},
  };
  NestedWorkspace ws;
  for (const Case& c : cases) {
    Graph g = makeGraph(c.n, c.edges);
    std::vector<int> parent(static_cast<size_t>(c.n), kUntouched);
    EXPECT_EQ(eliminationTree(ws, g, c.order, parent), c.height) << c.name;
  }
}

// A path eliminated from one end is one chain of n vertices: neither the climbs
// nor the depths may recurse.
TEST(EliminationTree, LongChain) {
  const int n = 300000;
  Graph g = makeGraph(n, pathEdges(n), false);
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> parent(static_cast<size_t>(n));
  NestedWorkspace ws;
  EXPECT_EQ(eliminationTree(ws, g, order, parent), n);
  // Parents are stored 1-based: vertex 0 hangs from vertex 1, stored as 2, and the last vertex
  // eliminated is the root, stored as 0.
  EXPECT_EQ(parent[0], 2);
  EXPECT_EQ(parent[n - 1], 0);
}

// ---- METIS's orderings ----

std::vector<int> sortedCopy(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A sorted ordering equals this list exactly when no vertex is missing, repeated or out of range.
std::vector<int> allVertices(int n) {
  std::vector<int> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would end the helper and let the test body run on. The do-while makes it one
// statement that takes a semicolon.
#define SKIP_WITHOUT_METIS()                   \
  do {                                         \
    if (!nestedAvailable()) {                  \
      GTEST_SKIP() << "built without METIS";   \
    }                                          \
  } while (0)

// Every fixture gets a permutation of its vertices under opt, whose elimination
// tree is valid, of height 1 on an edgeless graph.
void expectValidOrderings(const NestedOptions& opt) {
  NestedWorkspace ws;
  for (const Fixture& f : fixtures()) {
    Graph g = makeGraph(f.n, f.edges);
    std::vector<int> order;
    const NestedResult r = nestedOrder(ws, g, nullptr, opt, order);
    ASSERT_EQ(r.status, NestedStatus::ok) << f.name << ": " << r.message;
    ASSERT_EQ(sortedCopy(order), allVertices(f.n)) << f.name;
    std::vector<int> parent(static_cast<size_t>(f.n), kUntouched);
    const int h = eliminationTree(ws, g, order, parent);
    expectTree(g, order, parent, h, f.name);
    // The empty graph has no edges either, but its height is 0, hence the test on n.
    if (f.n > 0 && f.edges.empty()) {
      EXPECT_EQ(h, 1) << f.name;
    }
  }
}

TEST(NestedOrder, ValidOrderingsOfEveryFixture) {
  SKIP_WITHOUT_METIS();
  for (bool inChild : {true, false}) {
    SCOPED_TRACE(inChild);
    NestedOptions opt;
    opt.inChild = inChild;
    expectValidOrderings(opt);
  }
}

// The separator vertex of a path is eliminated last: order lists the vertices
// first eliminated first.
TEST(NestedOrder, PathSeparatorLast) {
  SKIP_WITHOUT_METIS();
  Graph g = makeGraph(31, pathEdges(31));
  NestedWorkspace ws;
  std::vector<int> order, parent(31);
  ASSERT_EQ(nestedOrder(ws, g, nullptr, NestedOptions(), order).status, NestedStatus::ok);
  // Perfect halving of 31 = 2^5 - 1 vertices would give height 5; the bound of 8 leaves room for
  // uneven cuts.
  EXPECT_LE(eliminationTree(ws, g, order, parent), 8);
  // The last vertex eliminated has no later one to hang from, so it is the root. A root from 10 to
  // 20 leaves at least 10 of the path's vertices on either side.
  const int root = order.back();
  EXPECT_GE(root, 10);
  EXPECT_LE(root, 20);
}

TEST(NestedOrder, GridTreeFarBelowItsSize) {
  SKIP_WITHOUT_METIS();
  const int side = 60, n = side * side;
  Graph g = makeGraph(n, gridEdges(side, side), false);
  NestedWorkspace ws;
  std::vector<int> order, parent(static_cast<size_t>(n));
  ASSERT_EQ(nestedOrder(ws, g, nullptr, NestedOptions(), order).status, NestedStatus::ok);
  const int h = eliminationTree(ws, g, order, parent);
  // checkForest takes 0-based parents, so the lambda lowers a copy by one, which also turns a
  // root's 0 into -1. The copy is needed because the table itself stays 1-based.
  EXPECT_TRUE(checkForest(g, [&] {
                std::vector<int> p(parent);
                for (int& x : p) x--;
                return p;
              }()).valid);
  EXPECT_LE(h, 4 * side);  // about 3 side; a depth-first path runs through most of the n
}

TEST(NestedOrder, SeedsChangeTheOrderingAndRepeatIt) {
  SKIP_WITHOUT_METIS();
  const int side = 40;
  Graph g = makeGraph(side * side, gridEdges(side, side), false);
  NestedWorkspace ws;
  std::vector<std::vector<int>> orders;
  for (int seed = 1; seed <= 4; seed++) {
    NestedOptions opt;
    opt.seed = seed;
    std::vector<int> order;
    ASSERT_EQ(nestedOrder(ws, g, nullptr, opt, order).status, NestedStatus::ok);
    orders.push_back(order);
  }
  // orders[i] belongs to seed i + 1, so these lines compare seeds 1 with 2, 1 with 3, and 3 with
  // 4.
  EXPECT_NE(orders[0], orders[1]);
  EXPECT_NE(orders[0], orders[2]);
  EXPECT_NE(orders[2], orders[3]);
  // The same seed gives the same ordering, in the child and in this thread alike.
  for (bool inChild : {true, false}) {
    NestedOptions opt;
    // Seed 3 made orders[2]. The workspace has since served seed 4, so equality also shows that
    // nothing left over from another seed's call gets into the result.
    opt.seed = 3;
    opt.inChild = inChild;
    std::vector<int> again;
    ASSERT_EQ(nestedOrder(ws, g, nullptr, opt, again).status, NestedStatus::ok);
    EXPECT_EQ(again, orders[2]) << (inChild ? "in the child" : "in this thread");
  }
}

// The neighbour arrays' order (which searches shuffle) and repeated entries do
// not change METIS's input, so neither its ordering.
TEST(NestedOrder, IndependentOfTheNeighbourArrays) {
  SKIP_WITHOUT_METIS();
  const EdgeList edges = randomEdges(400, 900, 21);
  // The second graph has the same set of edges in another form: listed in another order, with the
  // ends swapped, and with the first 100 edges given twice.
  EdgeList shuffled = edges;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(2));
  for (auto& [u, v] : shuffled) std::swap(u, v);
  shuffled.insert(shuffled.end(), edges.begin(), edges.begin() + 100);
  Graph a = makeGraph(400, edges), b = makeGraph(400, shuffled);
  NestedWorkspace ws;
  std::vector<int> first, second;
  ASSERT_EQ(nestedOrder(ws, a, nullptr, NestedOptions(), first).status, NestedStatus::ok);
  ASSERT_EQ(nestedOrder(ws, b, nullptr, NestedOptions(), second).status, NestedStatus::ok);
  EXPECT_EQ(first, second);
}

TEST(NestedOrder, EveryOptionGivesAValidOrdering) {
  SKIP_WITHOUT_METIS();
  Graph g = makeGraph(300, randomEdges(300, 700, 11));
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table may not capture anything.
    void (*set)(NestedOptions&);
  };
  const std::vector<Case> cases = {
      {"nseps 3", [](NestedOptions& o) { o.nseps = 3; }},
      {"ufactor 1", [](NestedOptions& o) { o.ufactor = 1; }},
      {"ufactor 500", [](NestedOptions& o) { o.ufactor = 500; }},
      {"niter 1", [](NestedOptions& o) { o.niter = 1; }},
      {"ccorder", [](NestedOptions& o) { o.ccorder = 1; }},
      {"no compression", [](NestedOptions& o) { o.compress = 0; }},
      {"pfactor 10", [](NestedOptions& o) { o.pfactor = 10; }},
  };
  NestedWorkspace ws;
  for (const Case& c : cases) {
    // Each case starts from fresh defaults and changes one thing, so a failure points at a single
    // option.
    NestedOptions opt;
    c.set(opt);
    std::vector<int> order, parent(300, kUntouched);
    const NestedResult r = nestedOrder(ws, g, nullptr, opt, order);
    ASSERT_EQ(r.status, NestedStatus::ok) << c.name << ": " << r.message;
    ASSERT_EQ(sortedCopy(order), allVertices(300)) << c.name;
    // eliminationTree fills parent while the arguments are evaluated. expectTree takes parent by
    // reference and its body starts only afterwards, so it sees the filled table whatever the
    // order of evaluation.
    expectTree(g, order, parent, eliminationTree(ws, g, order, parent), c.name);
  }
}

TEST(NestedOrder, SubsetOrderedOnItsInducedSubgraph) {
  SKIP_WITHOUT_METIS();
  const int side = 20, n = side * side;
  Graph g = makeGraph(n, gridEdges(side, side), false);
  std::vector<int> subset;
  for (int v = 0; v < n; v++)
    if ((v / side) % 5 != 2) subset.push_back(v);  // the grid cut by rows 2, 7, ...: four parts
  // Shuffled, so that the call cannot lean on the subset being in ascending order.
  std::shuffle(subset.begin(), subset.end(), std::mt19937(5));
  NestedWorkspace ws;
  for (bool inChild : {true, false}) {
    NestedOptions opt;
    opt.inChild = inChild;
    std::vector<int> order, parent(static_cast<size_t>(n), kUntouched);
    ASSERT_EQ(nestedOrder(ws, g, &subset, opt, order).status, NestedStatus::ok);
    ASSERT_EQ(sortedCopy(order), sortedCopy(subset));
    expectTree(g, order, parent, eliminationTree(ws, g, order, parent), "subset");
    // Each strip is connected and no grid edge jumps over a removed row, so the forest must have
    // exactly one root for each strip.
    int roots = 0;
    for (int v : order) roots += parent[v] == 0 ? 1 : 0;
    EXPECT_EQ(roots, 5);  // the strips of rows 0-1, 3-6, 8-11, 13-16, 18-19
  }
  for (int v = 0; v < n; v++) ASSERT_EQ(ws.index[v], -1);
}

TEST(NestedOrder, RefusedRequestsLeaveTheWorkspaceClean) {
  SKIP_WITHOUT_METIS();
  Graph g = makeGraph(30, gridEdges(5, 6));
  struct Case {
    const char* name;
    std::vector<int> subset;
    NestedOptions opt;
  };
  NestedOptions noSeps, badOrder, badSeed;
  noSeps.nseps = 0;
  badOrder.ccorder = 2;
  badSeed.seed = -5;
  // Vertices are 0 to 29, so 30 is the first one out of range. In both bad subsets the offending
  // entry comes last, after valid ones, so marks made for those must be undone before the call
  // returns.
  const std::vector<Case> cases = {
      {"vertex twice", {0, 1, 2, 1}, NestedOptions()},
      {"vertex out of range", {0, 1, 30}, NestedOptions()},
      {"nseps 0", {0, 1, 2}, noSeps},
      {"ccorder 2", {0, 1, 2}, badOrder},
      {"seed below -1", {0, 1, 2}, badSeed},
  };
  NestedWorkspace ws;
  for (const Case& c : cases) {
    // A leftover from an earlier use, which a refused call must clear rather than leave to be read
    // as an ordering.
    std::vector<int> order = {99};
    const NestedResult r = nestedOrder(ws, g, &c.subset, c.opt, order);
    EXPECT_EQ(r.status, NestedStatus::failed) << c.name;
    EXPECT_FALSE(r.message.empty()) << c.name;
    EXPECT_TRUE(order.empty()) << c.name;
    for (int v = 0; v < g.n; v++) ASSERT_EQ(ws.index[v], -1) << c.name;
  }
}

TEST(NestedOrder, StopFlagEndsTheChild) {
  SKIP_WITHOUT_METIS();
  const int side = 300;
  Graph g = makeGraph(side * side, gridEdges(side, side), false);
  // The flag is up before the call starts, so no second thread has to raise it at the right
  // moment. The result must be stopped, which is told apart from failed, and order must be empty.
  std::atomic<int> stop{1};
  NestedOptions opt;
  opt.stop = &stop;
  NestedWorkspace ws;
  std::vector<int> order;
  const NestedResult r = nestedOrder(ws, g, nullptr, opt, order);
  EXPECT_EQ(r.status, NestedStatus::stopped) << r.message;
  EXPECT_TRUE(order.empty());
}

// METIS takes over SIGTERM while it runs. In the child, a SIGTERM to the process
// meanwhile reaches the program's own handler, and every later one too; in the
// caller's thread the handler is put back exactly as it was.
TEST(NestedOrder, SignalHandlersSurviveTheCalls) {
  SKIP_WITHOUT_METIS();
  struct sigaction before, beforeInt, own, after;
  sigaction(SIGTERM, nullptr, &before);
  // SIGINT's handler is saved as well, so that both can be put back at the end and later tests in
  // this program start from the handlers found here.
  sigaction(SIGINT, nullptr, &beforeInt);
  installStopHandler();
  sigaction(SIGTERM, nullptr, &own);

  const int side = 120;
  Graph g = makeGraph(side * side, gridEdges(side, side), false);
  NestedWorkspace ws;
  std::atomic<int> calls{0}, failures{0};
  // The worker only counts; the main thread checks the failures after the join. The options name
  // no stop flag, so the signals must not end an ordering, and each call has to return ok.
  std::thread worker([&] {
    for (int k = 0; k < 8; k++) {
      std::vector<int> order;
      if (nestedOrder(ws, g, nullptr, NestedOptions(), order).status != NestedStatus::ok) failures++;
      calls++;
    }
  });
  int signals = 0;
  while (calls.load() < 8) {
    // Cleared before the signal is sent: a 1 seen afterwards must come from this signal, and a
    // clear after the kill could wipe it out. The wait polls up to 2000 times for 500
    // microseconds, about a second, before the signal counts as lost.
    stopSignal.store(0);
    kill(getpid(), SIGTERM);
    signals++;
    for (int w = 0; w < 2000 && stopSignal.load() == 0; w++) std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_EQ(stopSignal.load(), 1) << "signal " << signals << " missed the handler";
    // The pause spreads the signals over the worker's calls, so that they fall at different
    // moments of an ordering.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  worker.join();
  EXPECT_EQ(failures.load(), 0);
  sigaction(SIGTERM, nullptr, &after);
  // Flags are compared along with the handler, because the same function installed with other
  // flags, such as without SA_RESTART, would behave differently.
  EXPECT_EQ(after.sa_handler, own.sa_handler);
  EXPECT_EQ(after.sa_flags, own.sa_flags);

  // No signal is sent during this call; what counts is the handler found after it returns.
  NestedOptions here;
  here.inChild = false;
  std::vector<int> order;
  ASSERT_EQ(nestedOrder(ws, g, nullptr, here, order).status, NestedStatus::ok);
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, own.sa_handler);
  EXPECT_EQ(after.sa_flags, own.sa_flags);

  sigaction(SIGTERM, &before, nullptr);
  sigaction(SIGINT, &beforeInt, nullptr);
  // The signals above leave a 1 here, which would read as a stop request to whatever looks at it
  // next.
  stopSignal.store(0);
}

// The counterpart of SKIP_WITHOUT_METIS: this test runs only in a build without METIS, where the
// default engine must report that it is unavailable, with a message and an emptied order.
TEST(NestedOrder, UnavailableWithoutMetis) {
  if (nestedAvailable()) {
    GTEST_SKIP() << "built with METIS";
  }
  Graph g = makeGraph(10, pathEdges(10));
  NestedWorkspace ws;
  std::vector<int> order = {1};
  const NestedResult r = nestedOrder(ws, g, nullptr, NestedOptions(), order);
  EXPECT_EQ(r.status, NestedStatus::unavailable);
  EXPECT_FALSE(r.message.empty());
  EXPECT_TRUE(order.empty());
}

}  // namespace

// ---- The multilevel engine's orderings (no METIS needed) ----

NestedOptions multilevel(int seed = -1) {
  // Everything but the engine and the seed keeps its default, so a test can change further options
  // on the copy it gets.
  NestedOptions opt;
  opt.engine = NestedEngine::multilevel;
  opt.seed = seed;
  return opt;
}

TEST(MultilevelOrder, ValidOrderingsOfEveryFixture) { expectValidOrderings(multilevel()); }

// Heights a nested dissection reaches on graphs whose separators are known:
// about log2 n on a path and a tree, 2 on a star, a few times the side on a grid.
TEST(MultilevelOrder, LowTreesOnKnownGraphs) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
    int maxHeight;
  };
  EdgeList tree;  // a complete binary tree of 1023 vertices
  // Vertices are numbered level by level from the root 0, so the parent of v is (v - 1) / 2; 1023
  // = 2^10 - 1 vertices fill 10 levels.
  for (int v = 1; v < 1023; v++) tree.push_back({(v - 1) / 2, v});
  // Perfect halving gives the path height 10, so 12 leaves two levels to spare. The star's bound
  // is exact: with any leaf after the centre the height is at least 3. Every order of the clique
  // gives 9.
  const std::vector<Case> cases = {
      {"path", 1023, pathEdges(1023), 12},
      {"binary tree", 1023, tree, 14},
      {"star", 501, starEdges(500), 2},
      {"grid 60 x 60", 3600, gridEdges(60, 60), 4 * 60},
      {"clique", 9, cliqueEdges(9), 9},
  };
  NestedWorkspace ws;
  for (const Case& c : cases) {
    Graph g = makeGraph(c.n, c.edges, false);
    std::vector<int> order, parent(static_cast<size_t>(c.n));
    ASSERT_EQ(nestedOrder(ws, g, nullptr, multilevel(), order).status, NestedStatus::ok) << c.name;
    EXPECT_LE(eliminationTree(ws, g, order, parent), c.maxHeight) << c.name;
  }
}

TEST(MultilevelOrder, SeedsChangeTheOrderingAndRepeatIt) {
  Graph g = makeGraph(1600, gridEdges(40, 40), false);
  NestedWorkspace ws;
  std::vector<std::vector<int>> orders;
  for (int seed = 1; seed <= 3; seed++) {
    std::vector<int> order;
    ASSERT_EQ(nestedOrder(ws, g, nullptr, multilevel(seed), order).status, NestedStatus::ok);
    orders.push_back(order);
  }
  EXPECT_NE(orders[0], orders[1]);
  EXPECT_NE(orders[1], orders[2]);
  // A new workspace with seed 2 must repeat orders[1], so the ordering depends on the graph and
  // the options, not on what earlier calls left behind.
  NestedWorkspace fresh;
  std::vector<int> again;
  ASSERT_EQ(nestedOrder(fresh, g, nullptr, multilevel(2), again).status, NestedStatus::ok);
  EXPECT_EQ(again, orders[1]);
}

TEST(MultilevelOrder, IndependentOfTheNeighbourArrays) {
  const EdgeList edges = randomEdges(400, 900, 21);
  EdgeList shuffled = edges;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(2));
  for (auto& [u, v] : shuffled) std::swap(u, v);
  shuffled.insert(shuffled.end(), edges.begin(), edges.begin() + 100);
  Graph a = makeGraph(400, edges), b = makeGraph(400, shuffled);
  NestedWorkspace ws;
  std::vector<int> first, second;
  ASSERT_EQ(nestedOrder(ws, a, nullptr, multilevel(), first).status, NestedStatus::ok);
  ASSERT_EQ(nestedOrder(ws, b, nullptr, multilevel(), second).status, NestedStatus::ok);
  EXPECT_EQ(first, second);
}

TEST(MultilevelOrder, EveryOptionGivesAValidOrdering) {
  Graph g = makeGraph(300, randomEdges(300, 700, 11));
  std::vector<int> weights(300);
  // Weights run from 1 to 7 and start over: vertex 6 weighs 7, vertex 7 weighs 1.
  for (int v = 0; v < 300; v++) weights[v] = 1 + v % 7;
  struct Case {
    const char* name;
    void (*set)(NestedOptions&);
  };
  const std::vector<Case> cases = {
      {"nseps 3", [](NestedOptions& o) { o.nseps = 3; }},
      {"ufactor 1", [](NestedOptions& o) { o.ufactor = 1; }},
      {"ufactor 500", [](NestedOptions& o) { o.ufactor = 500; }},
      {"niter 1", [](NestedOptions& o) { o.niter = 1; }},
      {"no compression", [](NestedOptions& o) { o.compress = 0; }},
      {"pfactor 10", [](NestedOptions& o) { o.pfactor = 10; }},
      {"weights", [](NestedOptions&) {}},
  };
  NestedWorkspace ws;
  for (const Case& c : cases) {
    NestedOptions opt = multilevel();
    c.set(opt);
    // The table's lambdas cannot capture weights, so this case is recognised by its name and set
    // here. The option is a pointer into the vector, which therefore has to outlive the call.
    if (std::string(c.name) == "weights") opt.weight = weights.data();
    std::vector<int> order, parent(300, kUntouched);
    const NestedResult r = nestedOrder(ws, g, nullptr, opt, order);
    ASSERT_EQ(r.status, NestedStatus::ok) << c.name << ": " << r.message;
    ASSERT_EQ(sortedCopy(order), allVertices(300)) << c.name;
    expectTree(g, order, parent, eliminationTree(ws, g, order, parent), c.name);
  }
}

// Twins (vertices of one closed neighbourhood) are merged before the dissection
// and put back side by side: a clique of 50 joined to a path keeps a low tree.
TEST(MultilevelOrder, MergedTwinsComeBackTogether) {
  EdgeList e = cliqueEdges(50);
  // The first edge joins clique vertex 49 to 50, which gives 49 a neighbour the others lack; the
  // twins are vertices 0 to 48.
  for (int v = 50; v < 250; v++) e.push_back({v - 1, v});
  Graph g = makeGraph(250, e, false);
  NestedWorkspace ws;
  std::vector<int> order, parent(250, kUntouched);
  ASSERT_EQ(nestedOrder(ws, g, nullptr, multilevel(), order).status, NestedStatus::ok);
  ASSERT_EQ(sortedCopy(order), allVertices(250));
  const int h = eliminationTree(ws, g, order, parent);
  expectTree(g, order, parent, h, "clique and path");
  // The clique's vertices lie on one path to the root in any elimination tree, so 50 is the least
  // possible. The 200 path vertices add 8 levels when halved, since 2^8 - 1 = 255, and the bound
  // allows 10.
  EXPECT_LE(h, 50 + 10);
}

TEST(MultilevelOrder, SubsetOrderedOnItsInducedSubgraph) {
  const int side = 20, n = side * side;
  Graph g = makeGraph(n, gridEdges(side, side), false);
  std::vector<int> subset;
  for (int v = 0; v < n; v++)
    if ((v / side) % 5 != 2) subset.push_back(v);
  std::shuffle(subset.begin(), subset.end(), std::mt19937(5));
  NestedWorkspace ws;
  std::vector<int> order, parent(static_cast<size_t>(n), kUntouched);
  ASSERT_EQ(nestedOrder(ws, g, &subset, multilevel(), order).status, NestedStatus::ok);
  ASSERT_EQ(sortedCopy(order), sortedCopy(subset));
  expectTree(g, order, parent, eliminationTree(ws, g, order, parent), "subset");
  int roots = 0;
  for (int v : order) roots += parent[v] == 0 ? 1 : 0;
  EXPECT_EQ(roots, 5);
  for (int v = 0; v < n; v++) ASSERT_EQ(ws.index[v], -1);
}

TEST(MultilevelOrder, RefusedRequestsAndTheStopFlag) {
  Graph g = makeGraph(30, gridEdges(5, 6));
  NestedWorkspace ws;
  NestedOptions noSeps = multilevel();
  noSeps.nseps = 0;
  // The range loop keeps this temporary table alive until it ends, so the address of subset stays
  // valid during each call.
  for (const auto& [subset, opt] : std::vector<std::pair<std::vector<int>, NestedOptions>>{
           {{0, 1, 2, 1}, multilevel()}, {{0, 1, 30}, multilevel()}, {{0, 1, 2}, noSeps}}) {
    std::vector<int> order = {99};
    const NestedResult r = nestedOrder(ws, g, &subset, opt, order);
    EXPECT_EQ(r.status, NestedStatus::failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_TRUE(order.empty());
    for (int v = 0; v < g.n; v++) ASSERT_EQ(ws.index[v], -1);
  }
  // The same workspace goes from 30 vertices to 90,000 here, straight after the refused requests.
  Graph big = makeGraph(90000, gridEdges(300, 300), false);
  std::atomic<int> stop{1};
  NestedOptions opt = multilevel();
  opt.stop = &stop;
  std::vector<int> order;
  EXPECT_EQ(nestedOrder(ws, big, nullptr, opt, order).status, NestedStatus::stopped);
  EXPECT_TRUE(order.empty());
}

// The engine runs in the caller's thread, beside other busy threads: several
// threads order at once and get the ordering one thread gets alone, the
// process's signal handlers stay as they are and every SIGTERM sent meanwhile
// reaches the program's handler.
TEST(MultilevelOrder, ConcurrentCallsBesideBusyThreads) {
  struct sigaction before, beforeInt, own, after;
  sigaction(SIGTERM, nullptr, &before);
  sigaction(SIGINT, nullptr, &beforeInt);
  installStopHandler();
  sigaction(SIGTERM, nullptr, &own);

  Graph g = makeGraph(6400, gridEdges(80, 80), false);
  // The ordering computed before any other thread starts is the reference for all the concurrent
  // ones.
  std::vector<int> alone;
  {
    NestedWorkspace ws;
    ASSERT_EQ(nestedOrder(ws, g, nullptr, multilevel(4), alone).status, NestedStatus::ok);
  }
  std::atomic<bool> done{false};
  std::vector<std::thread> busy;
  for (int t = 0; t < 3; t++)
    busy.emplace_back([&] {
      // volatile keeps the compiler from dropping the increments, so each thread stays busy until
      // done is set.
      volatile unsigned x = 0;
      while (!done.load()) x = x + 1;
    });
  constexpr int kWorkers = 4, kCalls = 3;
  std::atomic<int> finished{0}, different{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kWorkers; t++)
    workers.emplace_back([&] {
      // Each worker has its own workspace, because a call writes to it; the graph is the only
      // input they share, besides the reference ordering.
      NestedWorkspace ws;
      for (int k = 0; k < kCalls; k++) {
        std::vector<int> order;
        if (nestedOrder(ws, g, nullptr, multilevel(4), order).status != NestedStatus::ok || order != alone)
          different++;
      }
      finished++;
    });
  int signals = 0;
  // The cap of 50 signals bounds this loop even when the workers are slow; the join below still
  // waits for all their calls.
  while (finished.load() < kWorkers && signals < 50) {
    stopSignal.store(0);
    // A signal sent to the process may be delivered to any thread that does not block it,
    // including a worker in the middle of an ordering.
    kill(getpid(), SIGTERM);
    signals++;
    for (int w = 0; w < 2000 && stopSignal.load() == 0; w++) std::this_thread::sleep_for(std::chrono::microseconds(500));
    EXPECT_EQ(stopSignal.load(), 1) << "signal " << signals << " missed the handler";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (std::thread& w : workers) w.join();
  // Set only after the workers have been joined, so the busy threads compete with them up to the
  // last ordering.
  done = true;
  for (std::thread& b : busy) b.join();
  EXPECT_EQ(different.load(), 0);
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, own.sa_handler);
  EXPECT_EQ(after.sa_flags, own.sa_flags);

  sigaction(SIGTERM, &before, nullptr);
  sigaction(SIGINT, &beforeInt, nullptr);
  stopSignal.store(0);
}
