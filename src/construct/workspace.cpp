// The decomposition workspace of a search, small trees and forests.
#include "construct/workspace.h"

#include <algorithm>
#include <cstdint>

namespace ranvik::detail {

// ---------------------------------------------------------------- workspace

void allocAndInitializeDecomposition(Search& s) {
  const int n = s.g.n;
  allocSeparatorTables(s.sepTables, n);
  newResultSeparator(s.ss.bestSep, n, s.ss);
  allocSeparation(s.ss, s.sepTables);
  s.theNodes.assign(static_cast<size_t>(n), Node{});
  for (int v = 0; v < n; v++) newNode(s.theNodes[v], v);
  // The membership sets of the recursion levels are made as the levels are
  // first reached (ensureSetOfDepth).
  for (Set set : s.theSets) freeSet(set);
  s.theSets.clear();
  s.nbAllocatedSets = 0;
  allocSearchConnectedComponents(s.comp, s.g);
  s.bestTree.assign(static_cast<size_t>(n), 0);
  s.bestHeight = n + 1;
  s.bestEvalMode = -1;

  // Whether the graph is one component: a disconnected graph is split into its
  // components before anything else, by both methods.
  std::vector<int> all(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) all[v] = v;
  s.graphConnected = n <= 1 || searchConnectedComponents(s.comp, nullptr, all.data(), n, s.g) == 1;
}

void initializePriorities(Search& s) {
  const int n = s.g.n;
  const int range = n > INT_MAX / 10 ? INT_MAX : 10 * n;
  for (int v = 0; v < n; v++) flushRecord(s.ss.records, v)[kPriority] = s.rnd(range);
}

void ensureSetOfDepth(Search& s, int depth) {
  while (depth >= s.nbAllocatedSets) {
    s.theSets.push_back(allocSet(s.g.n));
    s.nbAllocatedSets++;
  }
}

// ---------------------------------------------------------------- forests

int forestHeight(const Node* root) {
  int h = 0;
  for (const Node* r = root; r != nullptr; r = r->next) h = std::max(h, r->height);
  return h;
}

// ---------------------------------------------------------------- small parts

Node* makeSmallTree(Search& s, const int* list, int count) {
  if (count <= 0) return nullptr;
  Node* nodes = s.theNodes.data();
  Node* a = &nodes[list[0]];
  resetNode(a);
  if (count == 1) return a;
  Node* b = &nodes[list[1]];
  resetNode(b);
  if (count == 2) {
    if (areNeighbours(a->vertex, b->vertex, s.g)) {
      addChild(b, a);
      return a;
    }
    a->next = b;
    return a;
  }
  Node* c = &nodes[list[2]];
  resetNode(c);
  int code = 0;
  if (areNeighbours(a->vertex, b->vertex, s.g)) code += 1;
  if (areNeighbours(a->vertex, c->vertex, s.g)) code += 2;
  if (areNeighbours(b->vertex, c->vertex, s.g)) code += 4;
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
  Node* last = t;
  while (last->next != nullptr) last = last->next;
  last->next = forest;
  forest = t;
}

Node* linkForest(Search& s, const std::vector<int>& parent) {
  const int n = s.g.n;
  Node* nodes = s.theNodes.data();
  for (int v = 0; v < n; v++) nodes[v].father = nodes[v].fbs = nodes[v].next = nullptr;
  Node* roots = nullptr;
  for (int v = 0; v < n; v++) {
    Node* x = &nodes[v];
    if (parent[v] == 0) {
      x->next = roots;
      roots = x;
    } else {
      Node* f = &nodes[parent[v] - 1];
      x->father = f;
      x->next = f->fbs;
      f->fbs = x;
    }
  }
  for (Node* r = roots; r != nullptr; r = r->next) updateDepthsAndHeights(r, 0);
  return roots;
}

std::vector<int> hubVertices(const Graph& g) {
  constexpr int kHubDegreeFactor = 10;
  const int n = g.n;
  const int64_t threshold = std::max<int64_t>(3, kHubDegreeFactor * (2 * static_cast<int64_t>(g.m)) / std::max(1, n));
  std::vector<int> hubs;
  for (int v = 0; v < n; v++)
    if (g.degree[v] >= threshold) hubs.push_back(v);
  if (static_cast<int>(hubs.size()) == n) hubs.clear();
  return hubs;
}

}  // namespace ranvik::detail
