// Other outputs of a tree beside the solution format: an elimination ordering and Graphviz DOT.
#pragma once

#include <cstdio>
#include <vector>

namespace ranvik::detail {

// An elimination ordering whose elimination tree is no higher than the forest
// (parent[v]: parent vertex + 1, 0 for a root): a postorder, every vertex after
// its descendants, so the first eliminated come first. 0-based vertices.
std::vector<int> eliminationOrder(const std::vector<int>& parent);

// One vertex per line, 1-based, first eliminated first. False on a write error.
bool writeOrder(std::FILE* f, const std::vector<int>& parent);
// The forest as a DOT digraph, edges parent -> child, 1-based names. False on a write error.
bool writeDot(std::FILE* f, const std::vector<int>& parent, int height);

}  // namespace ranvik::detail
