// The decomposition workspace that the construction methods of a search share:
// its nodes and sets, the component search and the split-size stack, and the
// small trees and forests the methods build.
#pragma once

#include <cstddef>
#include <vector>

#include "core/components.h"
#include "core/graph.h"
#include "core/sets.h"
#include "core/tree.h"

namespace ranvik::detail {

// Sized to the graph once (allocWorkspace) and handed to every method by its
// context; a search owns one.
struct BuildWorkspace {
  std::vector<Node> theNodes;  // one per vertex: the forest under construction
  // The membership sets of the recursion levels of the separator method, made
  // as the levels are first reached (ensureSetOfDepth).
  std::vector<Set> theSets;
  int nbAllocatedSets = 0;
  Node* bottomNode = nullptr;  // the bottom of the last branch made (makeSingleBranch)
  bool graphConnected = true;  // whether the whole graph is one component (n <= 1 counts as connected)
  Components comp;
  // Component sizes of the splits on the current recursion path, used as a stack
  // (SizesFrame): it grows with the splits on the deepest path.
  std::vector<int> splitSizes;
  size_t splitSizesTop = 0;

  BuildWorkspace() = default;
  ~BuildWorkspace();
  BuildWorkspace(const BuildWorkspace&) = delete;
  BuildWorkspace& operator=(const BuildWorkspace&) = delete;
};

// Sizes w to g: a node per vertex, the component search, no level set yet; and
// tells whether g is connected (a disconnected graph is split into its
// components before anything else, by every method).
void allocWorkspace(BuildWorkspace& w, const Graph& g);
// Makes theSets[depth] exist (sets of n vertices).
void ensureSetOfDepth(BuildWorkspace& w, int n, int depth);

// Height of a forest given by its first root: the greatest among its roots.
int forestHeight(const Node* root);

// The best tree of at most three vertices of list.
Node* makeSmallTree(BuildWorkspace& w, const Graph& g, const int* list, int count);

// Links theNodes as the forest parent gives (parent vertex + 1, 0 for a root;
// an entry per node), with depths and heights, and returns its first root
// (null for n = 0).
Node* linkForest(BuildWorkspace& w, const std::vector<int>& parent);

// The hubs of g: the vertices of at least ten times the mean degree (and at
// least 3), none when every vertex is one. Nested dissection's odd calls put
// them on top of the tree as a chain.
std::vector<int> hubVertices(const Graph& g);

// Puts the forest t in front of forest (t is normally a single tree).
void putInFront(Node*& forest, Node* t);

// Takes k entries of the split-size stack for one split and gives them back at
// the end of its scope.
class SizesFrame {
 public:
  SizesFrame(BuildWorkspace& w, int k) : w_(w), base_(w.splitSizesTop) {
    size_t need = base_ + static_cast<size_t>(k);
    if (need > w.splitSizes.size()) w.splitSizes.resize(need + 64);
    w.splitSizesTop = need;
  }
  ~SizesFrame() { w_.splitSizesTop = base_; }
  SizesFrame(const SizesFrame&) = delete;
  SizesFrame& operator=(const SizesFrame&) = delete;
  int* sizes() { return w_.splitSizes.data() + base_; }

 private:
  BuildWorkspace& w_;
  size_t base_;
};

}  // namespace ranvik::detail
