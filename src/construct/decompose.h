// The separator construction method.
#pragma once

#include "run/search.h"

namespace ranvik::detail {

// Flushes of the flush search of a set of k vertices in the current run.
int flushesForSet(const Search& s, int k);
// Flush pairs in a row without a better separation that end the flush search of
// a set of k vertices in the current run; 0 for never.
int flushStallPairs(const Search& s, int k);
// The tree of list[0 .. k-1] by recursive vertex separators, below depth
// levels; null past budget levels or at the run's end.
Node* decompose(Search& s, int* list, int k, int* marks, int depth, int budget);

}  // namespace ranvik::detail
