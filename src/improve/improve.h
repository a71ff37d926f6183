// Improvement of a built tree: pulling up independent subtrees and ejections in the critical branch.
#pragma once

#include <vector>

#include "core/graph.h"
#include "core/sets.h"
#include "core/tree.h"

struct Search;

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
};

int hasNoNeighborInSet(int v, const uint32_t* set, const Graph& g);
int hasNeighborsInSubtree(int v, const uint32_t* set, const Graph& g);
int pullUpIndependentSubtreesInTheBranch(Search& s, Node* root, Node* bottom, int date);
void pullUpIndependentSubtreesInTree(Search& s, Node* root);

void allocForEjections(Search& s);
// Releases the per-vertex tables of the improvement between two calls.
void releaseForEjections(Search& s);
// Improves the tree of root in place (root->next is ignored and kept) and returns
// its root, which may have changed.
Node* makeEjectionsInCriticalBranch(Search& s, Node* root);
Node* markCriticalBranch(Search& s, Node* root, int stamp);
int listEjections(Search& s, Node* root, int stamp, int maxEj, int maxSearches);
Node* searchCriticalCorrespondant(Search& s, Node* v, int& maxH, int stamp, bool collect);
Node* ejectNode(Search& s, Node* root, Node* v, Node* cc);
