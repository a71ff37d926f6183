// The annealing of elimination orders: valid forests, the tree depth of small graphs, its turns in the search.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "improve/anneal.h"
#include "construct/dfsforest.h"
#include "fixtures.h"
#include "run/search.h"
#include "io/settings.h"

using namespace ranvik::detail;

namespace {

constexpr int64_t kFar = INT64_MAX / 2;

// A depth-first-search forest of g, 1-based parents: a valid start, often a high one.
std::vector<int> dfsStart(const Graph& g) {
  std::vector<int> parent(static_cast<size_t>(g.n));
  DfsForestWork work;
  dfsForest(g, parent.data(), work);
  return parent;
}

// Checks the annealing's lowest forest against g and returns its height.
int checkedHeight(const Graph& g, const OrderAnnealing& a) {
  std::vector<int> parent(a.parents());
  for (int& p : parent) p--;
  int h = -1;
  EXPECT_EQ(validateParents(g, parent, h), "");
  EXPECT_EQ(h, a.height());
  return h;
}

}  // namespace

TEST(Annealing, ReachesTheTreeDepthOfSmallGraphs) {
  struct Case {
    std::string name;
    int n;
    EdgeList edges;
  };
  std::vector<Case> cases = {
      {"path 15", 15, pathEdges(15)},          {"cycle 12", 12, cycleEdges(12)},
      {"star 8", 9, starEdges(8)},             {"clique 6", 6, cliqueEdges(6)},
      {"K 3,5", 8, completeBipartiteEdges(3, 5)}, {"grid 3x4", 12, gridEdges(3, 4)},
      {"one vertex", 1, {}},                    {"two isolated vertices", 2, {}},
  };
  // Random graphs of several densities, some disconnected, with self-loops and
  // repeated edges.
  std::mt19937 gen(11);
  for (int i = 0; i < 60; i++) {
    const int n = 2 + i % 11;
    const int m = static_cast<int>(gen() % static_cast<unsigned>(n * (n - 1) / 2 + 1));
    EdgeList e = randomEdges(n, m, static_cast<unsigned>(i));
    if (i % 3 == 0) e.push_back({i % n, i % n});
    if (!e.empty() && i % 4 == 0) e.push_back(e.front());
    cases.push_back({"random " + std::to_string(i), n, e});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Graph g = makeGraph(c.n, c.edges);
    OrderAnnealing a;
    a.load(g);
    Rng rng;
    rng.seed(3);
    a.run(dfsStart(g), kFar, rng, 100000);
    EXPECT_EQ(checkedHeight(g, a), bruteForceDepth(c.n, c.edges));
  }
}

TEST(Annealing, FirstWalkStartsFromTheGivenForestAndNeverRaisesIt) {
  // The optimal forest of a path of 31 vertices (midpoints first, 5 high):
  // the first move's forest is already that low. The forests of longer walks
  // on a sparse 300-vertex graph and a dense 80-vertex one (long union-find
  // chains) are valid and never above their start.
  const int n = 31;
  const Graph g = makeGraph(n, pathEdges(n));
  std::vector<int> optimal(n, 0);
  struct Span {
    int lo, hi, parent;
  };
  std::vector<Span> spans = {{0, n - 1, 0}};
  while (!spans.empty()) {
    const Span sp = spans.back();
    spans.pop_back();
    if (sp.lo > sp.hi) continue;
    const int mid = (sp.lo + sp.hi) / 2;
    optimal[mid] = sp.parent;
    spans.push_back({sp.lo, mid - 1, mid + 1});
    spans.push_back({mid + 1, sp.hi, mid + 1});
  }
  OrderAnnealing a;
  a.load(g);
  Rng rng;
  rng.seed(1);
  EXPECT_EQ(a.run(optimal, kFar, rng, 1), 5);
  EXPECT_EQ(checkedHeight(g, a), 5);

  for (const auto& [vertices, edges] : {std::pair{300, 700}, std::pair{80, 1500}}) {
    SCOPED_TRACE(std::to_string(vertices) + " vertices, " + std::to_string(edges) + " edges");
    const Graph big = makeGraph(vertices, randomEdges(vertices, edges, 8));
    const std::vector<int> start = dfsStart(big);
    std::vector<int> p0(start);
    for (int& p : p0) p--;
    int startHeight = 0;
    ASSERT_EQ(validateParents(big, p0, startHeight), "");
    OrderAnnealing b;
    b.load(big);
    for (int slice = 0; slice < 3; slice++) {
      const int h = b.run(start, kFar, rng, 20000);
      EXPECT_LE(h, startHeight);
      EXPECT_EQ(checkedHeight(big, b), h);
    }
  }
}

TEST(Annealing, SearchGivesItTurnsOnSmallGraphsOnly) {
  struct Case {
    const char* name;
    int n, share;
    EdgeList edges;
    bool used;
  };
  // Grids and cycles: their optimality is not proven before the annealing's first turn.
  const std::vector<Case> cases = {
      {"grid 11x11", 121, 25, gridEdges(11, 11), true},
      {"grid 11x11, share 0", 121, 0, gridEdges(11, 11), false},
      {"cycle of 8200", 8200, 25, cycleEdges(8200), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Graph g = makeGraph(c.n, c.edges);
    Settings cfg;
    cfg.budget.nb_runs = 4;
    cfg.budget.time_limit = 20;
    cfg.budget.seed = 5;
    cfg.annealing.annealShare = c.share;
    Search s(g, cfg);
    runSearchQuietly(s);
    EXPECT_EQ(s.anneal.moves() > 0, c.used);
    std::vector<int> parent(s.bestTree);
    for (int& p : parent) p--;
    int h = -1;
    EXPECT_EQ(validateParents(g, parent, h), "");
    EXPECT_EQ(h, s.bestHeight);
  }
  // Without the exact search (whose slices of processor time it shares the
  // nature of) the annealing is off: runs within a budget are reproducible.
  const Graph g = makeGraph(121, gridEdges(11, 11));
  Settings cfg;
  cfg.budget.nb_runs = 4;
  cfg.budget.seed = 5;
  cfg.methods.useExact = 0;
  Search s(g, cfg);
  runSearchQuietly(s);
  EXPECT_EQ(s.anneal.moves(), 0);
}
