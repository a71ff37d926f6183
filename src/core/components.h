// Connected components of vertex subsets, by breadth-first search.
#pragma once

#include <vector>

#include "core/graph.h"
#include "core/heap.h"
#include "core/sets.h"

struct Components {
  std::vector<int> iComp;           // per vertex: component label, -1 unlabelled (-2, -3 in the greedy search)
  std::vector<int> compSizes;       // per label
  std::vector<int> compFirsts;      // scratch of sortListByComponent
  // Breadth-first queue; sortListByComponent's copy of the list. n + 1 entries:
  // the flow engine borrows it for its offsets (see flowcut.h).
  std::vector<int> queue;
  int first = 0;
  int last = 0;
  int nbNeighborsToVisit = 0;
};

void allocSearchConnectedComponents(Components& cc, const Graph& g);
// Labels the components of the subgraph induced by list[0 .. count-1]; membership
// is s when given, else binary search in the ascending list.
int searchConnectedComponents(Components& cc, const uint32_t* s, const int* list, int count, const Graph& g);
// After the greedy method removed r from the heap: the number of components of the
// heap's vertices (0 when r has no neighbour in the heap). A result of 2 or more
// comes with every heap vertex labelled.
int searchConnectedComponentsGreedy(Components& cc, const Heap& heap, const Graph& g, int r);
// Reorders list so that each component is contiguous, in label order (stable).
void sortListByComponent(Components& cc, int* list, int count, int nbComp, int* sizes);
