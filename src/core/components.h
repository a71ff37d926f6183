// Connected components of vertex subsets, by breadth-first search; the tiny
// components of a graph, solved without a search, and the graph of the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "core/graph.h"
#include "core/heap.h"
#include "core/sets.h"

namespace ranvik::detail {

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

/* The tiny components of a graph are those of at most three vertices: isolated
   vertices, single edges, paths of three and triangles. Their optimal trees are
   known (a root alone, an edge as a chain, a path hung from its middle, a
   triangle as a chain), so a search needs only the rest of the graph, its
   vertices numbered compactly in their order; a tree of the rest and the tiny
   components' trees together are a tree of the graph, as high as the higher of
   the two. On graphs made mostly of isolated vertices this saves the search's
   tables of every one of them. */
struct TinyComponents {
  int n = 0;               // vertices of the graph
  int tinyCount = 0;       // vertices in tiny components
  int height = 0;          // the highest tiny component's tree depth (0 without any)
  int64_t restEntries = 0; // neighbour entries of the rest's vertices
  // Each vertex's number in the rest, -1 for a vertex of a tiny component.
  std::vector<int> restOf;
  // The graph's vertex of each vertex of the rest, ascending.
  std::vector<int> original;
};

// The tiny components of g, in linear time: each neighbour list is read at most
// once, and no table but restOf and original has more than four entries.
TinyComponents findTinyComponents(const Graph& g);

// The rest's graph: its vertices with their neighbour entries, in order (repeats
// and self-loops kept); adjacency sets when withSets and they fit maxMemory
// megabytes; m is half its entries.
Graph restGraph(const Graph& g, const TinyComponents& t, bool withSets, int maxMemory);

// A tree of the graph (parent vertex + 1, 0 for a root) restricted to the rest:
// each vertex of the rest gets its nearest ancestor in the rest, which keeps
// every edge of the rest between an ancestor and a descendant. Fills
// restParent in the same format and returns its height.
int restrictToRest(const TinyComponents& t, const std::vector<int>& parent, std::vector<int>& restParent);

// The tree of the graph made from a tree of the rest (parents as above) and the
// tiny components' optimal trees. Fills parent and returns the height, the
// greater of the rest's tree's and t.height.
int liftFromRest(const Graph& g, const TinyComponents& t, const std::vector<int>& restParent, std::vector<int>& parent);

}  // namespace ranvik::detail
