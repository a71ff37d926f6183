// The decomposition workspace of a search, small trees and forests.
#include "construct/workspace.h"

#include <algorithm>
#include <cstdint>

namespace ranvik::detail {

// ---------------------------------------------------------------- workspace

BuildWorkspace::~BuildWorkspace() {
  // The sets are held as plain handles that the vector does not free; since copying is deleted,
  // each one has a single owner and is released once.
  for (Set set : theSets) freeSet(set);
}

void allocWorkspace(BuildWorkspace& w, const Graph& g) {
  const int n = g.n;
  w.theNodes.assign(static_cast<size_t>(n), Node{});
  for (int v = 0; v < n; v++) newNode(w.theNodes[v], v);
  // A workspace may be sized again for another graph, so the previous graph's sets go first; the
  // count returns to 0 along with the vector, as ensureSetOfDepth relies on the two agreeing.
  for (Set set : w.theSets) freeSet(set);
  w.theSets.clear();
  w.nbAllocatedSets = 0;
  w.bottomNode = nullptr;
  allocSearchConnectedComponents(w.comp, g);
  w.splitSizes.assign(64, 0);
  w.splitSizesTop = 0;
  std::vector<int> all(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) all[v] = v;
  // This search needs the arrays allocated above. A graph of one vertex or none skips it, since an
  // empty list would give 0 components and not 1.
  w.graphConnected = n <= 1 || searchConnectedComponents(w.comp, nullptr, all.data(), n, g) == 1;
}

void ensureSetOfDepth(BuildWorkspace& w, int n, int depth) {
  // Fills every missing level up to depth, so that a set's index is its level even when levels are
  // skipped.
  while (depth >= w.nbAllocatedSets) {
    w.theSets.push_back(allocSet(n));
    w.nbAllocatedSets++;
  }
}

// ---------------------------------------------------------------- forests

int forestHeight(const Node* root) {
  int h = 0;
  for (const Node* r = root; r != nullptr; r = r->next) h = std::max(h, r->height);
  return h;
}

// ---------------------------------------------------------------- small parts

Node* makeSmallTree(BuildWorkspace& w, const Graph& g, const int* list, int count) {
  if (count <= 0) return nullptr;
  Node* nodes = w.theNodes.data();
  Node* a = &nodes[list[0]];
  resetNode(a);
  if (count == 1) return a;
  Node* b = &nodes[list[1]];
  resetNode(b);
  if (count == 2) {
    if (areNeighbours(a->vertex, b->vertex, g)) {
      addChild(b, a);
      return a;
    }
    a->next = b;
    return a;
  }
  Node* c = &nodes[list[2]];
  resetNode(c);
  // One bit per edge: 1 for a-b, 2 for a-c, 4 for b-c. The path a-c-b gives 2 + 4 = 6, so c
  // becomes the root with a and b below it; a single edge makes a tree of two, with the third
  // vertex chained behind as a second root.
  int code = 0;
  if (areNeighbours(a->vertex, b->vertex, g)) code += 1;
  if (areNeighbours(a->vertex, c->vertex, g)) code += 2;
  if (areNeighbours(b->vertex, c->vertex, g)) code += 4;
  auto chain = [](Node* x, Node* y) {
    x->next = y;
  };
  switch (code) {
    case 0:
      chain(a, b);
      chain(b, c);
      return a;
    case 1:
      addChild(a, b);
      chain(b, c);
      return b;
    case 2:
      addChild(a, c);
      chain(c, b);
      return c;
    case 3:
      addChild(b, a);
      addChild(c, a);
      return a;
    case 4:
      addChild(b, c);
      chain(c, a);
      return c;
    case 5:
      addChild(c, b);
      addChild(a, b);
      return b;
    case 6:
      addChild(a, c);
      addChild(b, c);
      return c;
    default:
      addChild(c, b);
      addChild(b, a);
      return a;
  }
}

// Puts the forest t in front of forest (t is normally a single tree).
void putInFront(Node*& forest, Node* t) {
  // t must not be null. The walk to its last root keeps all its trees when it holds several.
  Node* last = t;
  while (last->next != nullptr) last = last->next;
  last->next = forest;
  forest = t;
}

Node* linkForest(BuildWorkspace& w, const std::vector<int>& parent) {
  const int n = static_cast<int>(w.theNodes.size());
  Node* nodes = w.theNodes.data();
  // Cleared in a pass of its own: a parent may have a higher number than its child, and clearing
  // it later would drop children already linked.
  for (int v = 0; v < n; v++) nodes[v].father = nodes[v].fbs = nodes[v].next = nullptr;
  Node* roots = nullptr;
  for (int v = 0; v < n; v++) {
    Node* x = &nodes[v];
    if (parent[v] == 0) {
      // Linking in front leaves roots and siblings in descending order: parent = {2, 0, 2} gives
      // root 1 with children 2, then 0.
      x->next = roots;
      roots = x;
    } else {
      Node* f = &nodes[parent[v] - 1];
      x->father = f;
      x->next = f->fbs;
      f->fbs = x;
    }
  }
  // Waits until every link is in place, as children can be linked before their parent is.
  for (Node* r = roots; r != nullptr; r = r->next) updateDepthsAndHeights(r, 0);
  return roots;
}

std::vector<int> hubVertices(const Graph& g) {
  constexpr int kHubDegreeFactor = 10;
  const int n = g.n;
  // The product is taken in 64 bits because 20 * m can exceed an int. With n = 100 and m = 250 the
  // threshold is 5000 / 100 = 50; with m = 10 the quotient is 2 and the floor of 3 applies.
  const int64_t threshold = std::max<int64_t>(3, kHubDegreeFactor * (2 * static_cast<int64_t>(g.m)) / std::max(1, n));
  std::vector<int> hubs;
  for (int v = 0; v < n; v++)
    if (g.degree[v] >= threshold) hubs.push_back(v);
  if (static_cast<int>(hubs.size()) == n) hubs.clear();
  return hubs;
}

}  // namespace ranvik::detail
