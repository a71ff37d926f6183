// Randomised search of a vertex separator (A, B, C) inside a set of vertices.
#pragma once

#include "separators/separation.h"

namespace ranvik::detail {

// Searches a separation of S (right after initializeNbNeighbors for the same S)
// and writes it into result. Returns 1 when a separation was recorded, 0 when
// none could be (the caller then treats the run as failed). With stallPairs > 0
// a run's flushes end early once that many flush pairs in a row have recorded
// no better separation (see separe); ss.flushesMade tells how many were made.
int searchSeparator(FlushContext& s, const int* list, int count, Separator& result, int nbRuns, int nbFlushes, int depth,
                    int stallPairs = 0);

// One run of the search and its flushes, on the working record: nbFlushes
// flushes, or fewer when stallPairs > 0 and that many flush pairs in a row have
// recorded no better separation (the first pair always runs).
int separe(FlushContext& s, const int* list, int count, Separator& sep, int nbFlushes, int mode, int stallPairs = 0);

}  // namespace ranvik::detail
