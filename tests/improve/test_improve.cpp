// Tree improvement: pulling up independent subtrees and ejections from the
// critical branch, on hand-made trees and on random valid elimination trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "improve/improve.h"

using namespace ranvik::detail;

namespace {

Settings withTimeLimit(Settings cfg, int seconds) {
  cfg.budget.time_limit = seconds;
  return cfg;
}

// A graph with fresh nodes and a fresh improvement context over them. The
// trees the improvement offers go to offered, when set.
struct Bed {
  Graph g;
  Settings cfg;
  std::vector<Node> nodes;
  ImproveState imp;
  WorkClock clock;
  int stopFlag = 0;
  int bestHeight;  // n + 1: no tree recorded
  int ejections = 0;
  std::function<void(Node*)> offered;
  ImproveContext s;

  // A looping improvement ends on the time test of timeLimit seconds.
  Bed(int n, const EdgeList& edges, const Settings& settings = Settings{}, int timeLimit = 10)
      : g(makeGraph(n, edges)), cfg(withTimeLimit(settings, timeLimit)), nodes(static_cast<size_t>(n)),
        bestHeight(n + 1),
        s{g,
          cfg.improvement,
          nodes.data(),
          imp,
          clock,
          StopTest(stopFlag, processorClock(), cfg.budget.time_limit, bestHeight, g.n),
          ejections,
          [this](Node* root) {
            if (offered) offered(root);
          }} {
    for (int v = 0; v < n; v++) newNode(nodes[v], v);
  }
  ~Bed() { releaseForEjections(imp); }  // the subtree sets a stage left
  Bed(const Bed&) = delete;
  Bed& operator=(const Bed&) = delete;
  Node* node(int v) { return &nodes[v]; }

  // Links the nodes after a parent table (-1 for a root), children in the given
  // order of vertices, and returns the roots, chained by next, with exact heights
  // and depths.
  std::vector<Node*> link(const std::vector<int>& parent, const std::vector<int>& order) {
    for (int v = 0; v < g.n; v++) resetNode(node(v));
    std::vector<Node*> roots;
    for (int v : order)
      if (parent[v] < 0)
        roots.push_back(node(v));
      else
        addChild(node(v), node(parent[v]));
    for (size_t i = 0; i + 1 < roots.size(); i++) roots[i]->next = roots[i + 1];
    for (Node* r : roots) updateDepthsAndHeights(r, 0);
    return roots;
  }
  Node* link(const std::vector<int>& parent) {
    std::vector<int> order(g.n);
    std::iota(order.begin(), order.end(), 0);
    return link(parent, order).front();
  }
  std::vector<int> children(int v) {
    std::vector<int> c;
    for (Node* x = node(v)->fbs; x != nullptr; x = x->next) c.push_back(x->vertex);
    return c;
  }
};

std::vector<int> chainParents(int n) {
  std::vector<int> p(n);
  for (int v = 0; v < n; v++) p[v] = v - 1;
  return p;
}

// Checks the links of the whole forest in theNodes: every child list agrees with
// the fathers and reaches every non-root node once; each node's depth and height
// are exact (depths only when checkDepths). Returns "" or the first fault.
std::string checkLinks(const std::vector<Node>& nodes, bool checkDepths = true) {
  const int n = static_cast<int>(nodes.size());
  std::vector<int> seen(n, 0);
  for (const Node& x : nodes) {
    int count = 0;
    for (const Node* c = x.fbs; c != nullptr; c = c->next) {
      if (c->father != &x) return "child " + std::to_string(c->vertex) + " has another father";
      if (++seen[c->vertex] > 1 || ++count > n) return "child list of " + std::to_string(x.vertex) + " loops";
    }
  }
  std::vector<int> parent(n), order;
  for (int v = 0; v < n; v++) {
    parent[v] = nodes[v].father != nullptr ? nodes[v].father->vertex : -1;
    if ((parent[v] >= 0) != (seen[v] == 1)) return "node " + std::to_string(v) + " missing from its father's list";
  }
  // Depths top-down, heights bottom-up, from the child lists.
  std::vector<int> depth(n, 0), height(n, 1);
  for (int v = 0; v < n; v++)
    if (parent[v] < 0) order.push_back(v);
  for (size_t i = 0; i < order.size(); i++)
    for (const Node* c = nodes[order[i]].fbs; c != nullptr; c = c->next) {
      depth[c->vertex] = depth[order[i]] + 1;
      order.push_back(c->vertex);
    }
  if (static_cast<int>(order.size()) != n) return "nodes unreachable from the roots";
  for (size_t i = order.size(); i-- > 0;) {
    int v = order[i];
    if (parent[v] >= 0) height[parent[v]] = std::max(height[parent[v]], height[v] + 1);
  }
  for (int v = 0; v < n; v++) {
    if (checkDepths && nodes[v].depth != depth[v]) return "depth of " + std::to_string(v) + " is stale";
    if (nodes[v].height != height[v]) return "height of " + std::to_string(v) + " is stale";
  }
  return "";
}

// Checks every tree offered for recording: the forest is a valid elimination
// forest and the offered root is a root whose stored height is its tree's height.
// Depths need only be exact when the improvement call returns.
struct Recorder {
  int calls = 0;
  int lowest = INT_MAX;  // the lowest height offered
  std::vector<std::string> faults;

  void attach(Bed& b) {
    b.offered = [this, &b](Node* root) {
      calls++;
      lowest = std::min(lowest, root->height);
      int h = 0;
      std::string why = validateParents(b.g, parentsOf(b.nodes), h);
      if (why.empty()) why = checkLinks(b.nodes, false);
      if (why.empty() && root->father != nullptr) why = "offered node is not a root";
      if (!why.empty()) faults.push_back(why);
    };
  }
};

// ---------------------------------------------------------------- pull-up

struct PullUpCase {
  const char* name;
  EdgeList edges;
  std::vector<int> parents;  // expected, after the stage
  int height;
};

// The chain r(0) -> x(1) -> y(2) -> z(3).
TEST(PullUp, ChainRehangsIndependentSubtreeBelowLowestAdjacentAncestor) {
  const PullUpCase cases[] = {
      {"z under the root", {{0, 1}, {1, 2}, {0, 3}}, {-1, 0, 1, 0}, 3},
      {"z under x", {{0, 1}, {1, 2}, {0, 3}, {1, 3}}, {-1, 0, 1, 1}, 3},
      {"nothing independent", {{0, 1}, {1, 2}, {2, 3}}, {-1, 0, 1, 2}, 4},
  };
  for (const PullUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bed b(4, c.edges);
    Node* root = b.link(chainParents(4));
    allocForEjections(b.s);
    pullUpIndependentSubtreesInTree(b.s, root);
    EXPECT_EQ(parentsOf(b.nodes), c.parents);
    EXPECT_EQ(root->height, c.height);
    EXPECT_EQ(checkLinks(b.nodes), "");
  }
}

TEST(PullUp, ChildOfTheRootsChildIsNeverMoved) {
  // 0 -> 1 -> 2 with no edge 1-2: 1 is the root's child and is not visited.
  Bed b(3, {{0, 1}, {0, 2}});
  Node* root = b.link(chainParents(3));
  allocForEjections(b.s);
  EXPECT_EQ(pullUpIndependentSubtreesInTheBranch(b.s, root, b.node(2), ++b.s.imp.date), 0);
  EXPECT_EQ(parentsOf(b.nodes), (std::vector<int>{-1, 0, 1}));
}

TEST(PullUp, KeepsTheSubtreeSetsOfAboutOneLevel) {
  // A path eliminated as a chain: every level builds a set of n bits and none
  // moves. A set goes once its father's holds it; only the top level's stays.
  const int n = 200;
  Bed b(n, pathEdges(n));
  Node* root = b.link(chainParents(n));
  allocForEjections(b.s);
  EXPECT_EQ(pullUpIndependentSubtreesInTheBranch(b.s, root, b.node(n - 1), ++b.s.imp.date), 0);
  EXPECT_EQ(parentsOf(b.nodes), chainParents(n));
  const auto& sets = b.s.imp.subtreeSets;
  EXPECT_LE(std::count_if(sets.begin(), sets.end(), [](Set x) { return x != nullptr; }), 2);
}

// ---------------------------------------------------------------- listing

TEST(MarkCriticalBranch, BringsTheLastTallestChildToTheFront) {
  // 0 has children 1, 2, 3, 4; 1, 2 and 4 each have one leaf child.
  Bed b(8, {});
  Node* root = b.link({-1, 0, 0, 0, 0, 1, 2, 4});
  ImproveContext& s = b.s;
  allocForEjections(s);
  EXPECT_EQ(markCriticalBranch(s, root, ++s.imp.date), b.node(7));
  EXPECT_EQ(b.children(0), (std::vector<int>{4, 1, 2, 3}));
  EXPECT_EQ(markCriticalBranch(s, root, ++s.imp.date), b.node(6));
  EXPECT_EQ(b.children(0), (std::vector<int>{2, 4, 1, 3}));
  for (int v : {0, 2, 6}) EXPECT_EQ(s.imp.branchMark[v], s.imp.date);
  EXPECT_NE(s.imp.branchMark[4], s.imp.date);
}

struct ListCase {
  const char* name;
  std::vector<int> parents;
  EdgeList edges;
  int found;
  int bestVertex;  // -1: no candidate
  int gainMax;
};

TEST(ListEjections, PicksTheGreatestGainNearestTheRoot) {
  std::vector<int> p5 = chainParents(4);
  p5.push_back(0);  // a leaf 4 off the branch, below the root
  const ListCase cases[] = {
      {"equal gains: the upper node wins", chainParents(8), {{0, 3}, {1, 3}}, 2, 0, 4},
      {"a greater gain further down wins", chainParents(8), {{0, 6}, {1, 3}}, 2, 1, 4},
      {"stops at the fifth candidate",
       chainParents(10),
       {{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 6}},
       5,
       0,
       2},
      {"a neighbour of the bottom gains nothing", chainParents(4), {{0, 3}}, 0, -1, 0},
      {"a node that is its own correspondent is no candidate", p5, {{0, 4}}, 0, -1, 0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bed b(static_cast<int>(c.parents.size()), c.edges);
    Node* root = b.link(c.parents);
    ImproveContext& s = b.s;
    allocForEjections(s);
    s.imp.bestNode = nullptr;
    s.imp.criticalNode = markCriticalBranch(s, root, ++s.imp.date);
    EXPECT_EQ(listEjections(s, root, s.imp.date, s.cfg.maxEjections, s.cfg.maxEjectionsSearches), c.found);
    EXPECT_EQ(s.imp.gainMax, c.gainMax);
    if (c.bestVertex >= 0) {
      ASSERT_NE(s.imp.bestNode, nullptr);
      EXPECT_EQ(s.imp.bestNode->vertex, c.bestVertex);
    }
  }
}

// ---------------------------------------------------------------- ejection

// Branch 0-1-2-3-4; 5 and 7 hang from 1, 6 from 2. Ejecting 1 takes its
// dependent subtrees 5 and 6 below 2, the deepest place they reach.
TEST(EjectNode, MovesNodeSecondUnderCorrespondentWithItsDependentSubtrees) {
  Bed b(8, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {1, 6}, {1, 5}, {0, 7}});
  Node* root = b.link({-1, 0, 1, 2, 3, 1, 2, 1});
  ImproveContext& s = b.s;
  allocForEjections(s);
  s.imp.criticalNode = markCriticalBranch(s, root, ++s.imp.date);
  int maxH = -1;
  Node* cc = searchCriticalCorrespondant(s, b.node(1), maxH, s.imp.date, false);
  ASSERT_EQ(cc, b.node(2));
  EXPECT_EQ(maxH, 1);

  EXPECT_EQ(ejectNode(s, root, b.node(1), cc), root);
  updateDepthsAndHeights(root, 0);
  EXPECT_EQ(parentsOf(b.nodes), (std::vector<int>{-1, 2, 0, 2, 3, 1, 1, 0}));
  EXPECT_EQ(b.children(0), (std::vector<int>{2, 7}));
  EXPECT_EQ(b.children(2), (std::vector<int>{3, 1}));
  // Children in the order in which 1's neighbour list meets them.
  std::vector<int> met;
  for (const int* p = b.g.neighbors[1]; *p != -1; p++)
    if (*p == 5 || *p == 6) met.push_back(*p);
  EXPECT_EQ(b.children(1), met);
  EXPECT_EQ(checkLinks(b.nodes), "");
  EXPECT_EQ(b.ejections, 1);
}

TEST(EjectNode, CutShortByStopFlagLeavesTreeUnchanged) {
  Bed b(8, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {1, 6}, {1, 5}, {0, 7}});
  Node* root = b.link({-1, 0, 1, 2, 3, 1, 2, 1});
  ImproveContext& s = b.s;
  allocForEjections(s);
  s.imp.criticalNode = markCriticalBranch(s, root, ++s.imp.date);
  std::vector<int> before = parentsOf(b.nodes);
  b.stopFlag = 1;
  EXPECT_EQ(ejectNode(s, root, b.node(1), b.node(2)), root);
  EXPECT_EQ(parentsOf(b.nodes), before);
  EXPECT_EQ(checkLinks(b.nodes), "");
}

// Branch 0-1-2-3 with leaf 4 below 1, and isolated 5 and 6 as further roots in
// the chain 5, 0, 6. The root 0 is the only candidate: it goes below 1, which
// becomes the root and takes 0's place in the chain.
TEST(Improve, EjectingTheRootMakesItsFirstChildTheRoot) {
  Bed b(7, {{0, 1}, {1, 2}, {2, 3}, {0, 4}, {1, 4}});
  std::vector<Node*> roots = b.link({-1, 0, 1, 2, 1, -1, -1}, {5, 0, 1, 2, 3, 4, 6});
  ASSERT_EQ(roots.size(), 3u);
  ImproveContext& s = b.s;
  Recorder rec;
  rec.attach(b);
  Node* root = makeEjectionsInCriticalBranch(s, roots[1]);
  ASSERT_EQ(root, b.node(1));
  EXPECT_EQ(parentsOf(b.nodes), (std::vector<int>{1, -1, 1, 2, 0, -1, -1}));
  EXPECT_EQ(root->height, 3);
  EXPECT_EQ(b.ejections, 1);
  EXPECT_EQ(b.node(5)->next, root);
  EXPECT_EQ(root->next, b.node(6));
  EXPECT_EQ(checkLinks(b.nodes), "");
  EXPECT_TRUE(rec.faults.empty()) << rec.faults.front();
  EXPECT_EQ(rec.lowest, 3);
}

// ---------------------------------------------------------------- random trees

// Valid elimination forests of a graph: a depth-first forest (every non-tree
// edge joins an ancestor), one chain of all vertices, or one chain per component.
std::vector<int> randomForest(int n, const EdgeList& edges, int mode, std::mt19937& gen) {
  std::vector<std::vector<int>> adj(n);
  for (auto [u, v] : edges) {
    adj[u].push_back(v);
    adj[v].push_back(u);
  }
  for (auto& a : adj) std::shuffle(a.begin(), a.end(), gen);
  std::vector<int> start(n);
  std::iota(start.begin(), start.end(), 0);
  std::shuffle(start.begin(), start.end(), gen);
  std::vector<int> parent(n, -1);
  if (mode == 1) {
    for (int i = 1; i < n; i++) parent[start[i]] = start[i - 1];
    return parent;
  }
  std::vector<char> seen(n, 0);
  std::vector<std::pair<int, size_t>> stack;
  for (int r : start) {
    if (seen[r]) continue;
    seen[r] = 1;
    int last = r;  // chain mode: the bottom of the component's chain so far
    stack.push_back({r, 0});
    while (!stack.empty()) {
      auto& [v, i] = stack.back();
      if (i == adj[v].size()) {
        stack.pop_back();
        continue;
      }
      int w = adj[v][i++];
      if (seen[w]) continue;
      seen[w] = 1;
      parent[w] = mode == 0 ? v : last;
      last = w;
      stack.push_back({w, 0});
    }
  }
  return parent;
}

TEST(Improve, RandomTreesStayValidAndNeverGrow) {
  std::mt19937 gen(12345);
  for (int trial = 0; trial < 400; trial++) {
    const int n = 1 + static_cast<int>(gen() % 40);
    EdgeList edges;
    switch (trial % 4) {
      case 0:  // sparse, often disconnected
        edges = randomEdges(n, n / 2 + static_cast<int>(gen() % (n + 1)), gen());
        break;
      case 1:  // dense
        edges = randomEdges(n, n * (n - 1) / 3, gen());
        break;
      case 2:  // two dense halves with no edge between them
        for (auto [u, v] : randomEdges(n, n * n / 4, gen()))
          if ((u < n / 2) == (v < n / 2)) edges.push_back({u, v});
        break;
      default:  // a grid with random extra edges
        edges = gridEdges(1 + n / 6, 6);
        edges.erase(std::remove_if(edges.begin(), edges.end(), [n](auto e) { return e.first >= n || e.second >= n; }),
                    edges.end());
        for (auto e : randomEdges(n, n / 4, gen())) edges.push_back(e);
    }
    Settings cfg;
    const int variant = trial % 5;
    if (variant == 1) cfg.improvement.pullUpIndependentSubtrees = 0;
    if (variant == 2) cfg.improvement.searchEjectionsInCriticalBranch = 0;
    Bed b(n, edges, cfg, variant == 3 ? 0 : 10);  // with 0 s, the first time test stops everything
    ImproveContext& s = b.s;
    Recorder rec;
    rec.attach(b);

    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), gen);
    std::vector<Node*> roots = b.link(randomForest(n, edges, trial / 4 % 3, gen), order);
    SCOPED_TRACE("trial " + std::to_string(trial) + " n=" + std::to_string(n));

    for (size_t i = 0; i < roots.size(); i++) {
      const int before = roots[i]->height;
      Node* root = makeEjectionsInCriticalBranch(s, roots[i]);
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(root->father, nullptr);
      EXPECT_LE(root->height, before);
      roots[i] = root;
      int h = 0;
      ASSERT_EQ(validateParents(b.g, parentsOf(b.nodes), h), "");
      ASSERT_EQ(checkLinks(b.nodes), "");
    }
    // The chain of roots still holds every tree, in order.
    std::vector<Node*> chain;
    for (Node* r = roots.front(); r != nullptr && chain.size() <= roots.size(); r = r->next) chain.push_back(r);
    EXPECT_EQ(chain, roots);
    for (Set x : s.imp.subtreeSets) EXPECT_EQ(x, nullptr);
    if (s.cfg.searchEjectionsInCriticalBranch == 0) {
      EXPECT_EQ(b.ejections, 0);
    }
    EXPECT_TRUE(rec.faults.empty()) << rec.faults.front();
    // Each ejection takes a node off the deepest level, and nothing ends deeper
    // than that level: a tree of n nodes allows at most n * n ejections.
    EXPECT_LE(b.ejections, n * n);
  }
}

// The correspondents found through the ancestor lookups shared by one marking
// agree with plain walks up from every neighbour, whatever order the branch
// nodes are asked in (earlier lookups leave their walks behind for later ones).
TEST(SearchCriticalCorrespondant, SharedAncestorLookupsAgreeWithPlainWalks) {
  std::mt19937 gen(777);
  for (int trial = 0; trial < 60; trial++) {
    const int n = 2 + static_cast<int>(gen() % 60);
    const EdgeList edges = randomEdges(n, n + static_cast<int>(gen() % (2 * n)), gen());
    Bed b(n, edges);
    ImproveContext& s = b.s;
    std::vector<Node*> roots = b.link(randomForest(n, edges, 0, gen), [&] {
      std::vector<int> order(n);
      std::iota(order.begin(), order.end(), 0);
      return order;
    }());
    Node* root = *std::max_element(roots.begin(), roots.end(), [](Node* x, Node* y) { return x->height < y->height; });
    allocForEjections(s);
    s.imp.criticalNode = markCriticalBranch(s, root, ++s.imp.date);
    std::vector<Node*> branch;
    for (Node* v = root;; v = v->fbs) {
      branch.push_back(v);
      if (v == s.imp.criticalNode) break;
    }
    std::shuffle(branch.begin(), branch.end(), gen);
    SCOPED_TRACE("trial " + std::to_string(trial));
    for (Node* v : branch) {
      Node* want = nullptr;
      int wantH = 0;
      for (const int* p = b.g.neighbors[v->vertex]; *p != -1; p++) {
        Node* w = b.node(*p);
        if (s.imp.branchMark[w->vertex] == s.imp.date) {
          if (w->depth >= v->depth && (want == nullptr || want->depth < w->depth)) want = w;
          continue;
        }
        Node* a = criticalAncestor(w, s.imp.branchMark.data(), s.imp.date);
        if (want == nullptr || want->depth < a->father->depth) want = a->father;
        wantH = std::max(wantH, a->height);
      }
      int maxH = -1;
      EXPECT_EQ(searchCriticalCorrespondant(s, v, maxH, s.imp.date, false), want);
      EXPECT_EQ(maxH, wantH);
    }
  }
}

}  // namespace
