// Pendant trees: the reduced graph, lifting its trees back, the run on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/text.h"
#include "io/check.h"
#include "construct/decompose.h"
#include "construct/greedy.h"
#include "run/runloop.h"
#include "run/schedule.h"
#include "construct/workspace.h"
#include "construct/dfsforest.h"
#include "fixtures.h"
#include "construct/pendant.h"
#include "cli/summary.h"
#include "run/runner.h"
#include "run/search.h"

using namespace ranvik::detail;

namespace {

// Adds a path of len new vertices hanging from v; returns the next free vertex.
int hangPath(EdgeList& e, int v, int len, int next) {
  for (int i = 0; i < len; i++, next++) e.push_back({i == 0 ? v : next - 1, next});
  return next;
}

// Adds a star of leaves new leaves around a new centre joined to v.
int hangStar(EdgeList& e, int v, int leaves, int next) {
  const int centre = next++;
  e.push_back({v, centre});
  for (int i = 0; i < leaves; i++) e.push_back({centre, next++});
  return next;
}

// 0-based parents of a solution's 1-based table (0 for a root).
std::vector<int> zeroBased(const std::vector<int>& parent) {
  std::vector<int> p(parent.size());
  for (size_t v = 0; v < parent.size(); v++) p[v] = parent[v] - 1;
  return p;
}

// The height of a 1-based parent table that checks as a forest of g, or -1.
int liftedHeight(const Graph& g, const std::vector<int>& parent, std::string& why) {
  const CheckResult c = checkForest(g, zeroBased(parent));
  why = c.violation;
  return c.valid ? c.height : -1;
}

struct Case {
  const char* name;
  int n;
  EdgeList edges;
  int core;      // vertices of the 2-core
  int reduced;   // vertices of the reduced graph
};

std::vector<Case> cases() {
  std::vector<Case> out;
  {
    // A 6-cycle with paths of 1..5 vertices (forests of heights 1, 2, 2, 3, 3)
    // and a separate path of 10 (height 4), two isolated vertices.
    EdgeList e = cycleEdges(6);
    int next = 6;
    for (int len = 1; len <= 5; len++) next = hangPath(e, len - 1, len, next);
    next = hangPath(e, next, 9, next + 1) + 2;
    out.push_back({"cycle with paths", next, e, 6, 6 + 1 + 2 + 2 + 3 + 3 + 4});
  }
  {
    // A triangle with a star of 40 leaves (height 2 below it) and two leaves
    // at another vertex (height 1), a self-loop and a repeated edge in the
    // pendant part, then a separate path of 30 and two isolated vertices.
    EdgeList e = cliqueEdges(3);
    int next = hangStar(e, 0, 40, 3);
    e.push_back({1, next++});
    e.push_back({1, next++});
    e.push_back({4, 4});
    e.push_back({3, 4});
    e.push_back({0, 3});
    next = hangPath(e, next, 29, next + 1);
    next += 2;
    out.push_back({"triangle, star, loose tree, isolated", next, e, 3, 3 + 2 + 1 + 5});
  }
  {
    // Two cycles joined by a path (all core) and random trees hanging from them.
    EdgeList e = cycleEdges(8);
    for (int i = 0; i < 8; i++) e.push_back({8 + i, 8 + (i + 1) % 8});
    e.push_back({0, 16});
    e.push_back({16, 17});
    e.push_back({17, 8});
    std::mt19937 rng(5);
    int next = 18;
    for (int t = 0; t < 120; t++) {
      const int at = static_cast<int>(rng() % static_cast<unsigned>(next));
      e.push_back({at, next++});
    }
    out.push_back({"random trees on two cycles", next, e, 18, -1});
  }
  return out;
}

}  // namespace

TEST(PendantTrees, EveryTreeOfTheReducedGraphLiftsToOneNoHigher) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Graph g = makeGraph(c.n, c.edges);
    const PendantReduction r = reducePendantTrees(g, 0, 66);
    ASSERT_TRUE(r.used);
    EXPECT_EQ(r.coreCount, c.core);
    if (c.reduced >= 0) {
      EXPECT_EQ(r.reducedN, c.reduced);
    }
    Graph h = pendantReducedGraph(r, true, 64);
    ASSERT_EQ(h.n, r.reducedN);
    // The weights give each side of a separation of h the vertices it holds in g.
    ASSERT_EQ(r.weight.size(), static_cast<size_t>(h.n));
    EXPECT_EQ(std::accumulate(r.weight.begin(), r.weight.end(), 0), c.n);
    EXPECT_GE(*std::min_element(r.weight.begin(), r.weight.end()), 1);

    // Trees of the reduced graph: its depth-first-search forest, and the best
    // tree of a short search on it.
    std::vector<int> dfs(static_cast<size_t>(h.n));
    DfsForestWork work;
    const int dfsHeight = dfsForest(h, dfs.data(), work);
    Settings cfg;
    cfg.budget.seed = 3;
    cfg.budget.nb_runs = 6;
    cfg.budget.time_limit = 1000;
    cfg.methods.useExact = 0;
    Search s(h, cfg);
    runSearchQuietly(s);
    ASSERT_LE(s.bestHeight, h.n);
    for (const auto& [tree, height] : {std::pair{dfs, dfsHeight}, std::pair{s.bestTree, s.bestHeight}}) {
      std::vector<int> parent;
      const int lifted = liftPendantTree(r, tree, parent);
      std::string why;
      EXPECT_EQ(liftedHeight(g, parent, why), lifted) << why;
      EXPECT_LE(lifted, height);
      // The pendant forests are at least as high as their cliques say.
      EXPECT_GE(lifted, 1);
    }
  }
}

TEST(PendantTrees, UsedOnlyWhereTheReducedGraphIsSmallAndNotTooSmall) {
  EdgeList mostlyCore = cycleEdges(10);
  hangPath(mostlyCore, 0, 3, 10);
  EdgeList leafy = cycleEdges(10);
  for (int i = 0; i < 30; i++) leafy.push_back({i % 10, 10 + i});
  const struct {
    const char* name;
    int n;
    EdgeList edges;
    int minReduced;
    int maxPercent;
    bool used;
    int reduced;
  } table[] = {
      {"cycle: no pendant tree", 12, cycleEdges(12), 0, 100, false, 0},
      {"path: no core", 12, pathEdges(12), 0, 100, false, 0},
      {"empty graph", 0, {}, 0, 100, false, 0},
      {"core of 10 in 13, at most 66 %", 13, mostlyCore, 0, 66, false, 0},
      {"core of 10 in 13, reduced 12 at most 93 %", 13, mostlyCore, 0, 93, true, 12},
      {"core of 10 in 13, reduced 12 above 92 %", 13, mostlyCore, 0, 92, false, 0},
      {"core of 10 in 40, reduced 20", 40, leafy, 0, 66, true, 20},
      {"reduced 20 at most 20", 40, leafy, 20, 66, false, 0},
      {"reduced 20 above 19", 40, leafy, 19, 66, true, 20},
  };
  for (const auto& c : table) {
    Graph g = makeGraph(c.n, c.edges);
    const PendantReduction r = reducePendantTrees(g, c.minReduced, c.maxPercent);
    EXPECT_EQ(r.used, c.used) << c.name;
    if (c.used) {
      EXPECT_EQ(r.reducedN, c.reduced) << c.name;
    }
  }
}

// A graph of 4,600 vertices whose 2-core of 1,100 vertices carries 3,500
// leaves on 600 of its vertices: the run searches the reduced graph of 1,700
// vertices, writes a valid tree of the graph and g's own lower bound; without
// the reduction the run is the usual one. Both trees are valid.
TEST(PendantTrees, RunOnTheReducedGraphWritesATreeOfTheGraph) {
  EdgeList e = cycleEdges(1100);
  for (const auto& [a, b] : randomEdges(1100, 600, 9)) e.push_back({a, b});
  for (int i = 0; i < 3500; i++) e.push_back({i % 600, 1100 + i});
  Graph g = makeGraph(4600, e);
  ASSERT_TRUE(reducePendantTrees(g, wholeExactMaxVertices(), 66).used);
  for (int pendant : {1, 0}) {
    SCOPED_TRACE(pendant);
    Settings cfg;
    cfg.budget.seed = 2;
    cfg.budget.nb_runs = 2;
    cfg.budget.time_limit = 1000;
    cfg.methods.useExact = 0;
    cfg.separators.nbRunsSeparation = 2;
    cfg.ablation.pendantTrees = pendant;
    std::FILE* sol = std::tmpfile();
    const RunReport rep = runSearches(g, cfg, RunOutputs{});
    ASSERT_TRUE(writeSolution(sol, g.n, rep.height, rep.parent));
    std::rewind(sol);
    std::string text;
    appendStream(sol, text);
    std::fclose(sol);
    const CheckResult c = checkSolutionText(g, text);
    EXPECT_TRUE(c.valid) << c.violation;
    EXPECT_EQ(c.height, rep.height);
    EXPECT_LE(rep.counts.lowerBound, rep.height);
    EXPECT_GE(rep.counts.lowerBound, 3);  // the cycle's bound at least
  }
  // A run budget of 0 builds nothing: no tree, in the graph's terms.
  Settings none;
  none.budget.nb_runs = 0;
  const RunReport rep = runSearches(g, none, RunOutputs{});
  EXPECT_EQ(rep.height, g.n + 1);
  EXPECT_EQ(rep.counts.hdec, g.n + 1);
}
