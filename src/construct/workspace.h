// The decomposition workspace of a search: its nodes and sets, and the small trees and forests both construction methods build.
#pragma once

#include <cstddef>
#include <vector>

#include "run/search.h"

namespace ranvik::detail {

void allocAndInitializeDecomposition(Search& s);
void initializePriorities(Search& s);
// Makes theSets[depth] exist.
void ensureSetOfDepth(Search& s, int depth);

// Height of a forest given by its first root: the greatest among its roots.
int forestHeight(const Node* root);

// The best tree of at most three vertices of list.
Node* makeSmallTree(Search& s, const int* list, int count);

// Links theNodes as the forest parent gives (parent vertex + 1, 0 for a root),
// with depths and heights, and returns its first root (null for n = 0).
Node* linkForest(Search& s, const std::vector<int>& parent);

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
  SizesFrame(Search& s, int k) : s_(s), base_(s.splitSizesTop) {
    size_t need = base_ + static_cast<size_t>(k);
    if (need > s.splitSizes.size()) s.splitSizes.resize(need + 64);
    s.splitSizesTop = need;
  }
  ~SizesFrame() { s_.splitSizesTop = base_; }
  int* sizes() { return s_.splitSizes.data() + base_; }

 private:
  Search& s_;
  size_t base_;
};

}  // namespace ranvik::detail
