// Improvement of a built tree: pulling up independent subtrees and ejections in
// the critical branch. Every walk here is a loop: trees may be as deep as the
// number of vertices.
#include "improve/improve.h"

#include <algorithm>

#include "core/utils.h"

namespace ranvik::detail {

// The work of a pass of the improvement over the tree, per vertex (rate
// measured on the shared graphs).
constexpr int64_t kTreePassNanosPerVertex = 16;

int hasNoNeighborInSet(int v, const uint32_t* set, const Graph& g) {
  for (const int* p = g.neighbors[v]; *p != -1; p++)
    if (setContains(set, *p)) return 0;
  return 1;
}

int hasNeighborsInSubtree(int v, const uint32_t* set, const Graph& g) {
  int count = 0;
  for (const int* p = g.neighbors[v]; *p != -1; p++)
    if (setContains(set, *p)) count++;
  return count;
}

// ---------------------------------------------------------------------------
// Pulling up independent subtrees

// Frees the subtree set of x, which is then no longer current.
static void dropSubtreeSet(ImproveState& imp, Node* x) {
  Set& set = imp.subtreeSets[x->vertex];
  if (set == nullptr) return;
  freeSet(set);
  set = nullptr;
  imp.dateNodesSet[x->vertex] = -1;
}

// The vertex set of c's subtree, rebuilt unless it was built during this stage
// and its subtree has not lost vertices since. The sets of c's children go once
// c's set holds them: the walk up the branch then keeps the sets of about one
// level alive, n bits each, instead of one per node it passed.
static Set subtreeSet(ImproveContext& s, Node* c, int date) {
  ImproveState& imp = s.imp;
  Set& own = imp.subtreeSets[c->vertex];
  if (imp.dateNodesSet[c->vertex] == date) return own;
  if (own == nullptr)
    own = allocSet(s.g.n);
  else
    clearSet(own);
  // c's vertex, then the vertices below it. A child whose set is current and
  // large is merged word by word instead of walked: the sets of one stage are
  // exact, so the result is the same set.
  Set set = own;
  setInsert(set, c->vertex);
  const uint32_t words = set[1];
  bool merged = false;
  for (Node* ch = c->fbs; ch != nullptr; ch = ch->next) {
    const Set cs = imp.subtreeSets[ch->vertex];
    if (cs != nullptr && imp.dateNodesSet[ch->vertex] == date && 8 * static_cast<uint64_t>(cs[0]) > words) {
      for (uint32_t i = 0; i < words; i++) set[2 + i] |= cs[2 + i];
      merged = true;
    } else {
      exploreAndBuildSetOfNodes(ch, set);
    }
    dropSubtreeSet(imp, ch);
  }
  if (merged) addSet(set, set);  // recounts the cardinality
  imp.dateNodesSet[c->vertex] = date;
  return set;
}

int pullUpIndependentSubtreesInTheBranch(ImproveContext& s, Node* root, Node* bottom, int date) {
  ImproveState& imp = s.imp;
  const Graph& g = s.g;
  if (bottom == root || bottom->father == root) return 0;
  int total = 0;
  for (Node* node = bottom; node->father != root; node = node->father) {
    s.stop.timeTest();
    if (s.stop.stopped()) return total;
    int moved = 0;
    Node* pred = nullptr;  // the last child that stays
    Node* next = nullptr;
    for (Node* c = node->fbs; c != nullptr; c = next) {
      if (s.stop.stopped()) break;
      next = c->next;
      if (imp.datePulledUp[c->vertex] == date || c->height + 1 < node->height) {
        pred = c;
        continue;
      }
      Set set = subtreeSet(s, c, date);
      if (hasNeighborsInSubtree(node->vertex, set, g) != 0) {
        pred = c;
        continue;
      }
      // c holds no neighbour of node: hang it below the lowest ancestor that
      // has a neighbour in it, or below the root.
      imp.datePulledUp[c->vertex] = date;
      moved++;
      if (pred != nullptr)
        pred->next = next;
      else
        node->fbs = next;
      c->next = nullptr;
      imp.dateNodesSet[node->vertex] = -1;
      Node* place = node->father;
      while (place != root && hasNoNeighborInSet(place->vertex, set, g)) {
        imp.dateNodesSet[place->vertex] = -1;  // its subtree loses c's vertices
        place = place->father;
      }
      c->next = place->fbs;
      place->fbs = c;
      c->father = place;
      // c is passed over for the rest of the stage: a set that holds its
      // subtree walks it instead.
      dropSubtreeSet(imp, c);
    }
    if (moved > 0) {
      initializeHeight(node);
      imp.dateNodesSet[node->vertex] = -1;
    }
    total += moved;
  }
  return total;
}

void pullUpIndependentSubtreesInTree(ImproveContext& s, Node* root) {
  s.imp.date++;
  for (;;) {
    int moved = pullUpIndependentSubtreesInTheBranch(s, root, leftmostDeepestNode(root), s.imp.date);
    s.clock.charge(static_cast<int64_t>(s.g.n) * kTreePassNanosPerVertex);
    s.stop.timeTest();
    // Heights are made exact after every pass that moved something, also when
    // the stop flag ends the stage: the caller records the tree by its height.
    if (moved != 0) updateDepthsAndHeights(root, 0);
    if (moved == 0 || s.stop.stopped()) return;
  }
}

// ---------------------------------------------------------------------------
// Ejections in the critical branch

void allocForEjections(ImproveContext& s) {
  ImproveState& imp = s.imp;
  const int n = s.g.n;
  freeSubtreeSets(imp.subtreeSets.data(), static_cast<int>(imp.subtreeSets.size()));
  imp.correspondent.assign(n, 0);
  // One subtree at most per neighbour entry of the ejected vertex, plus the end mark.
  int maxDegree = 0;
  for (int v = 0; v < n; v++) maxDegree = std::max(maxDegree, s.g.degree[v]);
  imp.dependentSubtrees.assign(static_cast<size_t>(maxDegree) + 1, nullptr);
  imp.lastAncestor.assign(n, nullptr);
  imp.dateLastAncestor.assign(n, 0);
  imp.dateNodesSet.assign(n, 0);
  imp.datePulledUp.assign(n, 0);
  imp.subtreeSets.assign(n, nullptr);
  imp.branchMark.assign(n, 0);
  imp.allocated = true;
}

Node* markCriticalBranch(ImproveContext& s, Node* root, int stamp) {
  ImproveState& imp = s.imp;
  const int H = root->height;
  Node* node = root;
  for (int d = 0;; d++) {
    node->depth = d;
    imp.branchMark[node->vertex] = stamp;
    freeSet(imp.subtreeSets[node->vertex]);
    imp.subtreeSets[node->vertex] = nullptr;
    if (node->fbs == nullptr) return node;
    // The last child of the greatest height, with its predecessor.
    Node* chosen = nullptr;
    Node* chosenPred = nullptr;
    for (Node *c = node->fbs, *pred = nullptr; c != nullptr; pred = c, c = c->next)
      if (c->height == H - d - 1) {
        chosen = c;
        chosenPred = pred;
      }
    if (chosen == nullptr) return node;
    if (chosenPred != nullptr) {
      chosenPred->next = chosen->next;
      chosen->next = node->fbs;
      node->fbs = chosen;
    }
    node = chosen;
  }
}

// The ancestor of w just below the critical branch of stamp, memoised for every
// node on the walk up to it: they all share it. Walks from neighbours of one
// branch then stop where an earlier walk passed, so the lookups of one marking
// cost at most one step per node of the tree, where plain walks from every
// neighbour cost up to the depth of the tree each.
static Node* memoCriticalAncestor(ImproveState& imp, Node* w, int stamp) {
  Node* x = w;
  while (imp.dateLastAncestor[x->vertex] != stamp && imp.branchMark[x->father->vertex] != stamp) x = x->father;
  Node* a = imp.dateLastAncestor[x->vertex] == stamp ? imp.lastAncestor[x->vertex] : x;
  for (Node* y = w;; y = y->father) {
    imp.lastAncestor[y->vertex] = a;
    imp.dateLastAncestor[y->vertex] = stamp;
    if (y == x) break;
  }
  return a;
}

Node* searchCriticalCorrespondant(ImproveContext& s, Node* v, int& maxH, int stamp, bool collect) {
  ImproveState& imp = s.imp;
  Node* best = nullptr;
  maxH = 0;
  int k = 0;
  for (const int* p = s.g.neighbors[v->vertex]; *p != -1; p++) {
    if (s.stop.stopped()) return nullptr;  // collection left without its end mark
    const int u = *p;
    Node* w = &s.nodes[u];
    if (imp.branchMark[u] == stamp) {
      if (w->depth >= v->depth && (best == nullptr || best->depth < w->depth)) best = w;
      continue;
    }
    Node* a = memoCriticalAncestor(imp, w, stamp);
    if (collect && imp.branchMark[a->vertex] != -stamp) {
      imp.dependentSubtrees[k++] = a;
      imp.branchMark[a->vertex] = -stamp;
    }
    if (best == nullptr || best->depth < a->father->depth) best = a->father;
    if (a->height > maxH) maxH = a->height;
  }
  if (collect) imp.dependentSubtrees[k] = nullptr;
  return best;
}

int listEjections(ImproveContext& s, Node* root, int stamp, int maxEj, int maxSearches) {
  ImproveState& imp = s.imp;
  imp.gainMax = 0;
  if (imp.criticalNode == root) return 0;
  int found = 0;
  int examined = 0;
  for (Node* v = root; v != imp.criticalNode && examined < maxSearches; v = v->fbs, examined++) {
    int maxH = 0;
    Node* cc = searchCriticalCorrespondant(s, v, maxH, stamp, false);
    // A node that would be its own correspondent cannot leave the branch: its
    // ejection would change nothing.
    if (cc != nullptr && cc != v) {
      const int gain = root->height - 1 - maxH - cc->depth;
      if (gain <= 0) continue;
      if (gain > imp.gainMax) {  // on equal gains the node nearer the root stays
        imp.gainMax = gain;
        imp.bestNode = v;
      }
      imp.correspondent[v->vertex] = cc->vertex;
      if (++found == maxEj) return found;
    }
    s.stop.timeTest();
    if (s.stop.stopped()) return 0;
  }
  return found;
}

// Splices the child list that starts at first in place of v in the child list of
// v's father; the spliced children get that father.
static void replaceByChildren(Node* v, Node* first) {
  Node* f = v->father;
  Node** link = &f->fbs;
  while (*link != v) link = &(*link)->next;
  if (first == nullptr) {
    *link = v->next;
    return;
  }
  Node* last = first;
  for (Node* c = first;; c = c->next) {
    c->father = f;
    last = c;
    if (c->next == nullptr) break;
  }
  last->next = v->next;
  *link = first;
}

Node* ejectNode(ImproveContext& s, Node* root, Node* v, Node* cc) {
  ImproveState& imp = s.imp;
  s.ejections++;
  if (cc == v) return root;
  int maxH = 0;
  searchCriticalCorrespondant(s, v, maxH, s.imp.date, true);
  // A collection cut short by the stop flag is partial: moving on its strength
  // could break an edge, so the tree stays as it is.
  if (s.stop.stopped()) return root;

  for (Node** d = imp.dependentSubtrees.data(); *d != nullptr; d++) justRemoveChild(*d);

  Node* newRoot = root;
  Node* first = v->fbs;  // the next node of the branch
  if (v->father != nullptr) {
    replaceByChildren(v, first);
  } else {
    // v is the root: its first child takes over, with the other remaining
    // children appended after its own, and its place in the chain of roots.
    RV_ASSERT(first != nullptr);
    Node* others = first->next;
    if (others != nullptr) {
      for (Node* c = others; c != nullptr; c = c->next) c->father = first;
      if (first->fbs == nullptr) {
        first->fbs = others;
      } else {
        Node* last = first->fbs;
        while (last->next != nullptr) last = last->next;
        last->next = others;
      }
    }
    first->father = nullptr;
    first->next = v->next;
    // A chain of roots that led to v now leads to its successor.
    for (Node* x = s.nodes; x != s.nodes + s.g.n; x++)
      if (x->father == nullptr && x->next == v && x != v) x->next = first;
    newRoot = first;
  }

  resetNode(v);
  for (Node** d = imp.dependentSubtrees.data(); *d != nullptr; d++) addChild(*d, v);

  // v becomes the second child of cc, right after the branch.
  v->father = cc;
  if (cc->fbs == nullptr) {
    cc->fbs = v;
  } else {
    v->next = cc->fbs->next;
    cc->fbs->next = v;
  }
  return newRoot;
}

// After an ejection only v and the nodes of the branch change height: every
// subtree that moved keeps its shape. v is recomputed first, then the branch
// from its bottom up (v now hangs below one of its nodes), so all heights are
// exact again without a walk over the whole tree. Depths off the branch are not
// read by the ejection stage; the next marking sets those on the branch.
static void refreshHeightsAfterEjection(Node* v, Node* bottom) {
  initializeHeight(v);
  for (Node* x = bottom; x != nullptr; x = x->father) initializeHeight(x);
}

// Ends an improvement call: every depth and height exact, no subtree set left.
static Node* finishImprovement(ImproveContext& s, Node* root, bool freeSets) {
  updateDepthsAndHeights(root, 0);
  if (freeSets) freeSubtreeSets(s.imp.subtreeSets.data(), static_cast<int>(s.imp.subtreeSets.size()));
  return root;
}

Node* makeEjectionsInCriticalBranch(ImproveContext& s, Node* root) {
  if (root == nullptr) return nullptr;
  ImproveState& imp = s.imp;
  if (!imp.allocated) allocForEjections(s);
  int restarts = 0;
  updateDepthsAndHeights(root, 0);
  bool pullUp = s.cfg.pullUpIndependentSubtrees;
  for (;;) {
    if (pullUp) {
      pullUpIndependentSubtreesInTree(s, root);
      s.treeImproved(root);
    }
    pullUp = true;  // every restart runs the pull-up stage
    if (s.stop.stopped()) return finishImprovement(s, root, false);
    if (!s.cfg.searchEjectionsInCriticalBranch) return finishImprovement(s, root, true);

    const int h0 = root->height;
    int ejections = 0;
    imp.date++;
    imp.criticalNode = markCriticalBranch(s, root, imp.date);
    while (!s.stop.stopped()) {
      int k = listEjections(s, root, imp.date, s.cfg.maxEjections, s.cfg.maxEjectionsSearches);
      if (k == 0 || s.stop.stopped()) break;
      ejections++;
      Node* v = imp.bestNode;
      Node* cc = &s.nodes[imp.correspondent[v->vertex]];
      root = ejectNode(s, root, v, cc);
      s.clock.charge(static_cast<int64_t>(s.g.n) * kTreePassNanosPerVertex);
      refreshHeightsAfterEjection(v, imp.criticalNode);
      s.treeImproved(root);
      if (s.stop.stopped()) break;
      imp.date++;
      imp.criticalNode = markCriticalBranch(s, root, imp.date);
    }

    if (root->height < h0) restarts = 0;
    if (ejections == 0 || restarts >= s.cfg.maxMakeEjectionsRestarts) return finishImprovement(s, root, true);
    restarts++;
  }
}

void releaseForEjections(ImproveState& imp) {
  // Stale entries are never read (every date test compares with a date of the
  // current stage, and the stages' dates only grow), so fresh tables at the next
  // call give the same results.
  freeSubtreeSets(imp.subtreeSets.data(), static_cast<int>(imp.subtreeSets.size()));
  const int date = imp.date;
  imp = ImproveState{};
  imp.date = date;
}

}  // namespace ranvik::detail
