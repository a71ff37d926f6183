// Elimination-tree nodes: linking, heights and depths, chains, walks and subtree sets.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "core/tree.h"

using namespace ranvik::detail;

namespace {

std::vector<Node> makeNodes(int n) {
  std::vector<Node> nodes(n);
  for (int v = 0; v < n; v++) {
    newNode(nodes[v], v);
    resetNode(&nodes[v]);
  }
  return nodes;
}

std::vector<Node*> childrenOf(const Node* x) {
  std::vector<Node*> r;
  for (Node* c = x->fbs; c != nullptr; c = c->next) r.push_back(c);
  return r;
}

// A chain of k fresh nodes taken from nodes[first ..]; returns its top.
Node* chain(std::vector<Node>& nodes, int first, int k) {
  std::vector<int> list(k);
  std::iota(list.begin(), list.end(), first);
  Node* bottom = nullptr;
  return makeSingleBranch(nodes.data(), list.data(), k, nullptr, bottom);
}

TEST(Tree, NewNodeIsBlank) {
  Node x;
  x.height = 9;
  x.depth = 4;
  newNode(x, 17);
  EXPECT_EQ(x.vertex, 17);
  EXPECT_EQ(x.height, 0);
  EXPECT_EQ(x.depth, 0);
  EXPECT_EQ(x.fbs, nullptr);
}

TEST(Tree, AddChildLinksAndRaisesTheFather) {
  auto nodes = makeNodes(10);
  Node* f = &nodes[0];
  f->height = 2;
  Node* a = chain(nodes, 1, 3);  // height 3
  Node* b = chain(nodes, 4, 3);
  Node* c = &nodes[7];           // a leaf
  addChild(a, f);
  EXPECT_EQ(f->height, 4);
  EXPECT_EQ(f->nbHighestChildren, 1);
  addChild(b, f);
  EXPECT_EQ(f->height, 4);
  EXPECT_EQ(f->nbHighestChildren, 2);
  c->next = &nodes[9];  // stale link from an earlier tree
  addChild(c, f);
  EXPECT_EQ(f->height, 4);
  EXPECT_EQ(f->nbHighestChildren, 2);

  EXPECT_EQ(childrenOf(f), (std::vector<Node*>{a, b, c}));
  EXPECT_EQ(f->lastChild, c);
  for (Node* x : {a, b, c}) EXPECT_EQ(x->father, f);
}

TEST(Tree, IncreasedHeightClimbsUntilItNoLongerGrows) {
  // r has children p (a leaf with one child l) and q, a chain of qHeight nodes.
  // l gains a child of height 2 (l: 1 -> 3), then the rise is carried from p.
  struct Case {
    int qHeight;
    int expectRootHeight, expectRootCount;
  };
  const std::vector<Case> cases = {
      {2, 5, 1},  // r grows past its old height
      {4, 5, 2},  // r already one above: one more highest child
      {5, 6, 1},  // r already higher: untouched
  };
  for (const auto& c : cases) {
    auto nodes = makeNodes(20);
    Node *r = &nodes[0], *p = &nodes[1], *l = &nodes[2];
    addChild(l, p);
    addChild(p, r);
    Node* q = chain(nodes, 10, c.qHeight);
    addChild(q, r);
    ASSERT_EQ(r->height, std::max(3, c.qHeight + 1));
    addChild(chain(nodes, 3, 2), l);
    ASSERT_EQ(l->height, 3);
    updateIncHeightOnBranch(p, l->height);
    EXPECT_EQ(p->height, 4);
    EXPECT_EQ(p->nbHighestChildren, 1);
    EXPECT_EQ(r->height, c.expectRootHeight) << c.qHeight;
    EXPECT_EQ(r->nbHighestChildren, c.expectRootCount) << c.qHeight;
  }
}

TEST(Tree, JustRemoveChildOnlyUnlinks) {
  auto nodes = makeNodes(5);
  Node* f = &nodes[0];
  for (int v = 1; v <= 3; v++) addChild(&nodes[v], f);
  justRemoveChild(&nodes[2]);
  EXPECT_EQ(childrenOf(f), (std::vector<Node*>{&nodes[1], &nodes[3]}));
  EXPECT_EQ(nodes[2].father, f);
  EXPECT_EQ(nodes[2].next, &nodes[3]);
  justRemoveChild(&nodes[1]);
  EXPECT_EQ(f->fbs, &nodes[3]);
  justRemoveChild(&nodes[3]);
  EXPECT_EQ(f->fbs, nullptr);
  EXPECT_EQ(f->height, 2);        // not recomputed
  EXPECT_EQ(f->lastChild, &nodes[3]);
}

TEST(Tree, InitializeHeightFromTheChildren) {
  auto nodes = makeNodes(20);
  Node* f = &nodes[0];
  f->height = 7;
  f->nbHighestChildren = 3;
  initializeHeight(f);
  EXPECT_EQ(f->height, 1);
  EXPECT_EQ(f->nbHighestChildren, 0);
  // Children of heights 2, 3, 1, 3 linked directly, as the improvers do.
  Node* kids[] = {chain(nodes, 1, 2), chain(nodes, 3, 3), chain(nodes, 6, 1), chain(nodes, 7, 3)};
  f->fbs = kids[0];
  for (int i = 0; i < 3; i++) kids[i]->next = kids[i + 1];
  initializeHeight(f);
  EXPECT_EQ(f->height, 4);
  EXPECT_EQ(f->nbHighestChildren, 2);
}

TEST(Tree, SingleBranchByKeys) {
  auto nodes = makeNodes(6);
  // Leave stale links on the nodes, as a previous run would.
  addChild(&nodes[1], &nodes[0]);
  addChild(&nodes[2], &nodes[0]);
  addChild(&nodes[3], &nodes[1]);
  std::vector<int> keys = {0, 0, 0, 5, 2, 9};  // vertices 3, 4, 5 are a, b, c
  std::vector<int> list = {3, 4, 5};
  Node* bottom = nullptr;
  Node* top = makeSingleBranch(nodes.data(), list.data(), 3, keys.data(), bottom);
  EXPECT_EQ(list, (std::vector<int>{4, 3, 5}));
  ASSERT_EQ(top, &nodes[5]);
  EXPECT_EQ(bottom, &nodes[4]);
  EXPECT_EQ(top->father, nullptr);
  EXPECT_EQ(top->next, nullptr);
  EXPECT_EQ(top->height, 3);
  EXPECT_EQ(childrenOf(top), (std::vector<Node*>{&nodes[3]}));
  EXPECT_EQ(top->lastChild, &nodes[3]);
  EXPECT_EQ(nodes[3].father, top);
  EXPECT_EQ(nodes[3].height, 2);
  EXPECT_EQ(nodes[3].nbHighestChildren, 1);
  EXPECT_EQ(childrenOf(&nodes[3]), (std::vector<Node*>{&nodes[4]}));
  EXPECT_EQ(nodes[3].next, nullptr);
  EXPECT_EQ(bottom->height, 1);
  EXPECT_EQ(bottom->fbs, nullptr);
  EXPECT_EQ(bottom->nbHighestChildren, 0);
}

TEST(Tree, SingleBranchOfOneOrNone) {
  auto nodes = makeNodes(3);
  std::vector<int> list = {2, 0};
  Node* bottom = &nodes[1];
  EXPECT_EQ(makeSingleBranch(nodes.data(), list.data(), 0, nullptr, bottom), nullptr);
  EXPECT_EQ(bottom, &nodes[1]);
  // Without keys the given order stands: 2 at the bottom.
  Node* top = makeSingleBranch(nodes.data(), list.data(), 2, nullptr, bottom);
  EXPECT_EQ(top, &nodes[0]);
  EXPECT_EQ(bottom, &nodes[2]);
  nodes[2].height = 5;
  top = makeSingleBranch(nodes.data(), list.data(), 1, nullptr, bottom);
  EXPECT_EQ(top, &nodes[2]);
  EXPECT_EQ(bottom, top);
  EXPECT_EQ(top->height, 1);
  EXPECT_EQ(top->father, nullptr);
  EXPECT_EQ(top->fbs, nullptr);
}

TEST(Tree, LeftmostDeepestNode) {
  auto nodes = makeNodes(10);
  EXPECT_EQ(leftmostDeepestNode(&nodes[9]), &nodes[9]);
  // 0 has children 1 (leaf), 2 and 3 (both chains of 2): the earlier one is followed.
  Node* r = &nodes[0];
  addChild(&nodes[1], r);
  addChild(chain(nodes, 4, 2), r);  // top 5, bottom 4
  addChild(chain(nodes, 6, 2), r);  // top 7, bottom 6
  EXPECT_EQ(leftmostDeepestNode(r), &nodes[4]);
  // Stale heights: no child one below the node's height, the node itself answers.
  r->height = 9;
  EXPECT_EQ(leftmostDeepestNode(r), r);
}

TEST(Tree, CriticalAncestorIsTheSubtreeRootOnTheMarkedBranch) {
  auto nodes = makeNodes(8);
  // Marked branch 0 - 1 - 2; 3 hangs from 1 with 4 below it and 5 below 4; 6 hangs from 2.
  addChild(&nodes[1], &nodes[0]);
  addChild(&nodes[2], &nodes[1]);
  addChild(&nodes[3], &nodes[1]);
  addChild(&nodes[4], &nodes[3]);
  addChild(&nodes[5], &nodes[4]);
  addChild(&nodes[6], &nodes[2]);
  std::vector<int> marks(8, 0);
  for (int v : {0, 1, 2}) marks[v] = 7;
  marks[4] = -7;  // collected earlier: not a branch mark
  EXPECT_EQ(criticalAncestor(&nodes[5], marks.data(), 7), &nodes[3]);
  EXPECT_EQ(criticalAncestor(&nodes[3], marks.data(), 7), &nodes[3]);
  EXPECT_EQ(criticalAncestor(&nodes[6], marks.data(), 7), &nodes[6]);
}

// Depth and height from a parent table in which parents precede their children.
void reference(const std::vector<int>& parent, std::vector<int>& depth, std::vector<int>& height) {
  const int n = static_cast<int>(parent.size());
  depth.assign(n, 0);
  height.assign(n, 1);
  for (int v = 0; v < n; v++)
    if (parent[v] >= 0) depth[v] = depth[parent[v]] + 1;
  for (int v = n - 1; v >= 0; v--)
    if (parent[v] >= 0) height[parent[v]] = std::max(height[parent[v]], height[v] + 1);
}

TEST(Tree, DepthsAndHeightsOfRandomTrees) {
  std::mt19937 gen(31);
  for (int trial = 0; trial < 30; trial++) {
    const int n = 1 + static_cast<int>(gen() % 200);
    auto nodes = makeNodes(n);
    std::vector<int> parent(n, -1);
    for (int v = 1; v < n; v++) {
      // Shallow or deep shapes.
      parent[v] = trial % 2 ? static_cast<int>(gen() % v) : std::max(0, v - 1 - static_cast<int>(gen() % 3));
      addChild(&nodes[v], &nodes[parent[v]]);
    }
    for (auto& x : nodes) x.height = x.depth = -5;
    updateDepthsAndHeights(&nodes[0], 3);
    std::vector<int> depth, height;
    reference(parent, depth, height);
    for (int v = 0; v < n; v++) {
      ASSERT_EQ(nodes[v].depth, depth[v] + 3) << v;
      ASSERT_EQ(nodes[v].height, height[v]) << v;
    }
  }
}

TEST(Tree, WalksStayInsideTheSubtree) {
  // Forest: root 0 with children 1 (with child 2) and 3; root 4 chained after 0.
  auto nodes = makeNodes(6);
  addChild(&nodes[2], &nodes[1]);
  addChild(&nodes[1], &nodes[0]);
  addChild(&nodes[3], &nodes[0]);
  addChild(&nodes[5], &nodes[4]);
  nodes[0].next = &nodes[4];
  for (auto& x : nodes) x.height = x.depth = -1;

  updateDepthsAndHeights(&nodes[1], 1);
  EXPECT_EQ(nodes[1].depth, 1);
  EXPECT_EQ(nodes[2].depth, 2);
  EXPECT_EQ(nodes[1].height, 2);
  for (int v : {0, 3, 4, 5}) EXPECT_EQ(nodes[v].depth, -1) << v;

  updateDepthsAndHeights(&nodes[0], 0);
  EXPECT_EQ(nodes[0].height, 3);
  EXPECT_EQ(nodes[3].depth, 1);
  EXPECT_EQ(nodes[4].depth, -1);
  EXPECT_EQ(nodes[5].height, -1);

  Set s = allocSet(6);
  setInsert(s, 5);
  exploreAndBuildSetOfNodes(&nodes[1], s);
  EXPECT_EQ(setCardinality(s), 3u);
  exploreAndBuildSetOfNodes(&nodes[0], s);  // 1 and 2 are there already
  EXPECT_EQ(setCardinality(s), 5u);
  for (int v = 0; v < 6; v++) EXPECT_EQ(setContains(s, v), v != 4) << v;
  freeSet(s);
}

TEST(Tree, WalksHandleAChainOfAMillionNodes) {
  const int n = 1000000;
  auto nodes = makeNodes(n);
  std::vector<int> list(n);
  std::iota(list.begin(), list.end(), 0);
  Node* bottom = nullptr;
  Node* top = makeSingleBranch(nodes.data(), list.data(), n, nullptr, bottom);
  ASSERT_EQ(top, &nodes[n - 1]);
  for (auto& x : nodes) x.height = 0;
  updateDepthsAndHeights(top, 0);
  EXPECT_EQ(top->height, n);
  EXPECT_EQ(bottom->depth, n - 1);
  EXPECT_EQ(bottom->height, 1);
  EXPECT_EQ(nodes[n / 2].depth, n - 1 - n / 2);
  EXPECT_EQ(nodes[n / 2].height, n / 2 + 1);

  Set s = allocSet(n);
  exploreAndBuildSetOfNodes(top, s);
  EXPECT_EQ(setCardinality(s), static_cast<uint32_t>(n));
  freeSet(s);
}

TEST(Tree, FreeSubtreeSets) {
  std::vector<Set> sets(4, nullptr);
  sets[1] = allocSet(4);
  sets[3] = allocSet(4);
  freeSubtreeSets(sets.data(), 4);
  for (Set x : sets) EXPECT_EQ(x, nullptr);
}

// ---- the children of a parent table ----

TEST(ForestChildren, RowsAscendingForBothNumberings) {
  //   3       5
  //  /|\      |
  // 0 4 6     2
  //   |
  //   1
  const std::vector<int> zeroBased = {3, 4, 5, -1, 3, -1, 3};
  std::vector<int> oneBased;
  for (int p : zeroBased) oneBased.push_back(p + 1);
  const std::vector<int> expectStart = {0, 0, 0, 0, 3, 4, 5, 5}, expectList = {0, 4, 6, 1, 2};
  for (const auto& [parent, offset] : {std::pair{zeroBased, 0}, std::pair{oneBased, 1}}) {
    std::vector<int> start = {9, 9}, list(40, 9);  // what was in them goes
    forestChildren(parent, offset, start, list);
    EXPECT_EQ(start, expectStart) << "offset " << offset;
    EXPECT_EQ(list, expectList) << "offset " << offset;
  }
}

TEST(ForestChildren, EmptyAndRootsOnly) {
  std::vector<int> start, list;
  forestChildren({}, 0, start, list);
  EXPECT_EQ(start, std::vector<int>{0});
  EXPECT_TRUE(list.empty());
  forestChildren({0, 0, 0}, 1, start, list);
  EXPECT_EQ(start, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(list.empty());
}

}  // namespace
