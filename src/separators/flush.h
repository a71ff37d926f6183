// The flushes of the flush search: a run's starting state and the moves that
// sweep the separator C through the set, one vertex at a time.
#pragma once

#include "core/heap.h"
#include "separators/separation.h"

namespace ranvik::detail {

// Starting state of a run: S = list[0 .. count-1] all in B, A and C empty.
void initSeparator(FlushContext& s, const int* list, int count, Separator& sep);

// A flush into A (the receiving side) out of B, starting with the vertex seed
// when it is not -1, and one back into B: each scores its steps by mode and
// records in bestSep every separation better than the search's best.
void flushBtoA(FlushContext& s, Heap& A, Heap& B, Heap& C, int count, int mode, int seed);
void flushAtoB(FlushContext& s, Heap& A, Heap& B, Heap& C, int mode);
// v has just entered A (B): its neighbours on the sending side go into C.
void removeNeighborsFromB(FlushContext& s, int v, Heap& A, Heap& B, Heap& C);
void removeNeighborsFromA(FlushContext& s, int v, Heap& A, Heap& B, Heap& C);
// Rebuilds the separation recorded when the receiving side R held its first k
// vertices, from the working record at the end of the flush. countR and
// countD: the record fields (kInA or kInB) of the counts in R and D.
void builtBestSeparator(FlushContext& s, Heap& R, Heap& D, Heap& C, int countR, int countD, int k);

}  // namespace ranvik::detail
