// Elimination-tree nodes: linking, heights and depths, chains, walks and subtree sets.
#pragma once

#include "sets.h"

struct Node {
  int vertex = 0;
  Node* fbs = nullptr;        // first child
  Node* lastChild = nullptr;  // kept by resetNode, addChild and makeSingleBranch only
  Node* next = nullptr;       // next sibling (next root in a forest)
  Node* father = nullptr;
  int height = 0;             // nodes on the longest downward path from here
  int nbHighestChildren = 0;
  Set setOfNodes = nullptr;   // vertices of the subtree, built on demand
  int depth = 0;              // number of proper ancestors
  int dateMark = 0;           // stamp of the critical-branch code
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
Node* criticalAncestor(Node* node, int stamp);
void exploreAndBuildSetOfNodes(Node* node, Set set);
void freeSetsOfNodes(Node* nodes, int count);
