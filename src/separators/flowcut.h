// Vertex separators of a vertex set by incremental maximum flow between two growing terminal sides.
#pragma once

#include <string>
#include <vector>

#include "separators/flowpair.h"
#include "separators/tables.h"

namespace ranvik::detail {

struct Separator;

// What the flow engine reads: the engines' common part, its own tables, and a
// table of at least n + 1 entries lent by its owner for the length of a call
// (the search lends its component search's queue: that search serves one call
// of the recursion at a time).
struct FlowContext : SeparatorEnv {
  FlowCut& flow;
  std::vector<int>& offsets;
};

// Separator score of the flow engine, the lower the better, for a split of a set
// of `total` vertices into sides lo <= hi and a separator of c vertices.
// mode 1 estimates the height the split leads to, c / (1 - sqrt(hi / total)):
// the separator plus a chain of separators of the larger side that shrink like
// the square root of the part they cut. mode 0 is (c + 1) / lo, the inverse of
// the flush search's default score, with sides below minSide put last.
double flowScore(int mode, int total, int lo, int hi, int c, int minSide);

// Searches a separator of S = list[0 .. count-1] (right after
// initializeNbNeighbors for the same S) with nbPairs terminal pairs and writes
// the best candidate by flowScore into result, with the tables' nbNInABCopy for
// its separator vertices. Returns 1 when a separation was
// recorded, 0 when no pair gave one (S has fewer than two vertices or is a
// clique) or when a pair's flow passed 6 log2 |S| (lastGaveUp; such sets, and
// the sets the recursion makes of them, are left to the flush search).
int flowCutSeparator(FlowContext& s, const int* list, int count, Separator& result, int nbPairs, int depth);

// Frees the tables (the call counters stay). The next call makes them again and
// behaves as it would have with them kept: every stamp it compares was set by
// itself. The improvement of a run calls no flow search, so a search drops them
// for its duration.
void releaseFlow(FlowCut& f);

// Checks the flow of the last pair against S (the set of the last call): every
// non-terminal vertex carries at most one unit, entering from pred and leaving
// to succ, both neighbours in S.
// Returns "" when consistent, else the first violation (tests call it).
std::string checkFlow(const FlowContext& s, const int* list, int count);

}  // namespace ranvik::detail
