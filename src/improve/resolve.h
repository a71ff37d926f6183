// Subtree re-solve and top-chain search: exact forests for parts of a tree, and lower trees near it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exact/exact.h"
#include "core/graph.h"

namespace ranvik::detail {

// Per-vertex tables of the re-solve, sized once per graph.
struct ResolveState {
  std::vector<int> childStart, childList, depth, height, size, order, members, stack;
  // Top windows: local index of each window vertex (-1 outside), the hanging
  // subtrees with their attachment sets, the gadget graph and its edges.
  std::vector<int> local, mark, hangRoot, hangHeight, attachStart, attach, hangOrder, gadgetOf, newDepth;
  std::vector<uint64_t> attachKey;
  std::vector<std::pair<int, int>> edges;
  std::vector<int> gadgetVerts;
  std::vector<int> rank;  // per loaded vertex: its depth in the current tree, the order of roots tried
  Graph gadget;
  int stamp = 0;
  // Per problem met before (a key of its vertex set or gadget and its height):
  // the failed attempts on it, or kSettled once proven to have no lower forest.
  std::unordered_map<uint64_t, int> attempts;
  int windowGrowth = 0;  // quarters of the window limit added so far
};

// Releases the per-vertex tables of st (they serve one call) and keeps what the
// calls learnt: the attempts per problem and the window growth.
void releaseResolveTables(ResolveState& st);

// parent: a valid elimination forest of g (1-based parent per vertex, 0 for a
// root). A subtree of at most maxSize vertices sees only its own vertices and the
// ancestors of its root, so any forest of its vertices hung under the same parent
// keeps the tree valid. Walks the subtrees on a deepest branch bottom-up, solves
// each with the solver, at most subtreeTicks of processor time each, and
// replaces it when a lower forest is found (a problem met again gets twice the
// time of its last failed attempt, one proven to have no lower forest is skipped);
// starts again on the new tree until
// the deepest branch gives nothing or the clock reaches deadline. Never raises the
// height. Returns the height of the forest in parent at the end.
//
// A larger subtree on that branch gets a top window instead (see resolve.cpp):
// its top levels, as many as keep the gadget graph within maxWindow vertices,
// are solved again with the subtrees below them kept as they are; 0 turns top
// windows off. Once every problem on the deepest branch is settled, the window
// limit (and with it the size of subtrees solved whole) grows by a quarter. A
// subtree solved whole whose solve is cut short gets a top window of at most
// half its size. The solver is left deciding from the upper bound, with the
// last problem's ranks: it serves the re-solve only.
int resolveSubtrees(const Graph& g, ExactSolver& solver, ResolveState& st, std::vector<int>& parent, int maxSize,
                    int64_t subtreeTicks, int64_t deadline, int maxWindow = 0);

}  // namespace ranvik::detail
