// Depth-first-search forests: an elimination tree of any graph in linear time.
#pragma once

#include <vector>

#include "core/graph.h"

namespace ranvik::detail {

// Per-vertex tables of the walk; the first call sizes them, later calls on graphs
// no larger reuse them.
struct DfsForestWork {
  std::vector<int> depth;   // vertices on the path from the root; 0 while not reached
  std::vector<int> cursor;  // entries of the vertex's neighbour list already looked at
};

// Fills parent[0 .. n-1] with a depth-first-search forest of g: parent[v] is the
// 1-based number of v's parent, 0 for a root; roots are taken in increasing
// order. Returns the forest's height (vertices on its longest root-to-leaf path,
// 0 for the empty graph). Self-loops and repeated neighbour entries are skipped.
int dfsForest(const Graph& g, int* parent, DfsForestWork& work);

}  // namespace ranvik::detail
