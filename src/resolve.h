// Subtree re-solve: exact forests for the small subtrees on the deepest branch of a tree.
#pragma once

#include <cstdint>
#include <vector>

#include "exact.h"
#include "graph.h"

// Per-vertex tables of the re-solve, sized once per graph.
struct ResolveState {
  std::vector<int> childStart, childList, depth, height, size, order, members, stack;
};

// parent: a valid elimination forest of g (1-based parent per vertex, 0 for a
// root). A subtree of at most maxSize vertices sees only its own vertices and the
// ancestors of its root, so any forest of its vertices hung under the same parent
// keeps the tree valid. Walks the subtrees on a deepest branch bottom-up, solves
// each with the solver, at most subtreeTicks of processor time each, and
// replaces it when a lower forest is found; starts again on the new tree until
// the deepest branch gives nothing or the clock reaches deadline. Never raises the
// height. Returns the height of the forest in parent at the end.
int resolveSubtrees(const Graph& g, ExactSolver& solver, ResolveState& st, std::vector<int>& parent, int maxSize,
                    int64_t subtreeTicks, int64_t deadline);
