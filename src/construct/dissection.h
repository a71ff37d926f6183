// The nested dissection construction method: trees from METIS's orderings.
#pragma once

#include <vector>

#include "run/search.h"

namespace ranvik::detail {

// Whether the method can run (the library was built with METIS).
bool dissectionAvailable();

// The forest of the call-th ordering of the whole graph, linked in theNodes;
// its first root, or null when the ordering could not be had (stopped, failed).
// Call 0 is METIS's default ordering (seed 0), the first tree of a large graph;
// later calls vary the seed, the separators per bisection and the imbalance, and
// every other one puts the vertices of very high degree on top. parent is
// scratch of n entries; the processor time of METIS's process is counted as the
// search's own.
Node* dissectionRun(Search& s, int call, std::vector<int>& parent);

}  // namespace ranvik::detail
