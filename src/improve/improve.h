// Improvement of a built tree: pulling up independent subtrees and ejections in the critical branch.
#pragma once

#include <functional>
#include <vector>

#include "core/config.h"
#include "core/graph.h"
#include "core/sets.h"
#include "core/stoptest.h"
#include "core/tree.h"
#include "core/workclock.h"

namespace ranvik::detail {

struct ImproveState {
  bool allocated = false;
  std::vector<int> correspondent;
  std::vector<Node*> dependentSubtrees;
  std::vector<Node*> lastAncestor;
  std::vector<int> dateLastAncestor;
  std::vector<int> dateNodesSet;
  std::vector<int> datePulledUp;
  // Per vertex: the vertex set of its node's subtree, built on demand (null
  // until then), and the mark of the critical-branch code (the stamp for a node
  // of the marked branch, minus the stamp for a collected subtree).
  std::vector<Set> subtreeSets;
  std::vector<int> branchMark;
  Node* criticalNode = nullptr;
  Node* bestNode = nullptr;
  int gainMax = 0;
  // The stamp of the stages, the next one taken by each: it only grows, also
  // from one call to the next (releaseForEjections keeps it).
  int date = 0;
};

// What the improvement reads from the search it works for, built by its caller.
struct ImproveContext {
  const Graph& g;
  const ImproveSettings& cfg;
  Node* nodes;  // one per vertex: the tree being improved and the rest of its forest
  ImproveState& imp;
  WorkClock& clock;  // charged with the passes over the tree
  StopTest stop;
  int& ejections;  // counts the calls of ejectNode
  // Called with the root of the tree after every stage that may have lowered it
  // (the search records the tree when it is its lowest).
  std::function<void(Node* root)> treeImproved;
};

int hasNoNeighborInSet(int v, const uint32_t* set, const Graph& g);
int hasNeighborsInSubtree(int v, const uint32_t* set, const Graph& g);
int pullUpIndependentSubtreesInTheBranch(ImproveContext& s, Node* root, Node* bottom, int date);
void pullUpIndependentSubtreesInTree(ImproveContext& s, Node* root);

void allocForEjections(ImproveContext& s);
// Releases the per-vertex tables of the improvement between two calls.
void releaseForEjections(ImproveState& imp);
// Improves the tree of root in place (root->next is ignored and kept) and returns
// its root, which may have changed.
Node* makeEjectionsInCriticalBranch(ImproveContext& s, Node* root);
Node* markCriticalBranch(ImproveContext& s, Node* root, int stamp);
int listEjections(ImproveContext& s, Node* root, int stamp, int maxEj, int maxSearches);
Node* searchCriticalCorrespondant(ImproveContext& s, Node* v, int& maxH, int stamp, bool collect);
Node* ejectNode(ImproveContext& s, Node* root, Node* v, Node* cc);

}  // namespace ranvik::detail
