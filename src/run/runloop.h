// The run loop of one search.
#pragma once

#include "run/search.h"

namespace ranvik::detail {

// Runs the whole search on the calling thread and leaves its counters in s.counts;
// the run module prints the summary line and writes the solution.
void testDecompose(Search& s);

}  // namespace ranvik::detail
