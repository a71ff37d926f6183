// Elimination-tree nodes: linking, heights and depths, chains, walks and subtree sets.
#pragma once

#include <vector>

#include "core/sets.h"

namespace ranvik::detail {

// 48 bytes: one per vertex in every search. What only the improvement reads
// (subtree sets, branch marks) lives in its own tables, indexed by vertex.
struct Node {
  Node* fbs = nullptr;        // first child
  Node* lastChild = nullptr;  // kept by resetNode, addChild and makeSingleBranch only
  Node* next = nullptr;       // next sibling (next root in a forest)
  Node* father = nullptr;
  int vertex = 0;
  int height = 0;             // nodes on the longest downward path from here
  int nbHighestChildren = 0;
  int depth = 0;              // number of proper ancestors
};

void newNode(Node& node, int vertex);
void resetNode(Node* node);
void addChild(Node* child, Node* father);
void justRemoveChild(Node* child);
void initializeHeight(Node* node);
void updateIncHeightOnBranch(Node* node, int h);
// Sets depths from d downward and recomputes every height of the subtree.
// Iterative: trees as deep as the number of vertices are fine.
void updateDepthsAndHeights(Node* node, int d);
// Chains the nodes of list[0 .. count-1] (sorted by ascending keys[] when keys is
// given), first element at the bottom. Returns the top, or null for count 0;
// bottomNode receives the bottom.
Node* makeSingleBranch(Node* theNodes, int* list, int count, const int* keys, Node*& bottomNode);
Node* leftmostDeepestNode(Node* node);
// The highest ancestor of node (node itself included) whose father carries the
// branch mark stamp in marks (indexed by vertex).
Node* criticalAncestor(Node* node, const int* marks, int stamp);
void exploreAndBuildSetOfNodes(Node* node, Set set);
// Frees the subtree sets sets[0 .. count-1] and leaves null in their place.
void freeSubtreeSets(Set* sets, int count);

// Depths (1 for a root) of the forest given by parent: 0-based parents (-1 for
// a root) with offset 0, 1-based ones (0 for a root) with offset 1. Each vertex
// is walked up to an ancestor of known depth, on an explicit stack; returns the
// height (0 for no vertex).
int forestDepths(const std::vector<int>& parent, int offset, std::vector<int>& depth, std::vector<int>& stack);

// The children of each vertex of the forest given by parent (offset as for
// forestDepths), in compressed rows: the children of v, ascending, are
// list[start[v] .. start[v + 1]). start gets n + 1 entries, list one per child.
void forestChildren(const std::vector<int>& parent, int offset, std::vector<int>& start, std::vector<int>& list);

}  // namespace ranvik::detail
