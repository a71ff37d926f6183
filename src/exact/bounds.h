// Cheap lower bounds of the tree depth of a whole graph.
#pragma once

#include "core/graph.h"

namespace ranvik::detail {

// 1 + the degeneracy of the graph (the tree depth is at least the treewidth plus
// one, and the treewidth at least the degeneracy); 0 for the empty graph.
// Repeated entries and self-loops of the neighbour lists are not counted.
int degeneracyBound(const Graph& g);

// ceil(log2(l + 1)) for the longest path of l vertices met on depth-first walks
// (a path of l vertices has that tree depth, and tree depth never grows on a subgraph).
int pathBound(const Graph& g);

// The greatest of the bounds above; 0 for the empty graph, 1 for a graph without edges.
int cheapLowerBound(const Graph& g);

}  // namespace ranvik::detail
