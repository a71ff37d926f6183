// The flush search's separations and workspace: its vertex records, the orders
// of its heaps, their allocation, the score of a separation and its check.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/buckets.h"
#include "core/heap.h"
#include "separators/tables.h"

namespace ranvik::detail {

struct FlushContext;

// C's order during a flush as one number (see separatorKey in flush.cpp).
using SeparatorKey = unsigned __int128;

struct Separator {
  Heap A;
  Heap B;
  Heap C;
};

// The flush search's record of a vertex: kFlushFields consecutive entries of
// the record store (SeparatorTables::records) holding everything a flush reads
// or writes about a vertex when it or one of its neighbours moves. On large graphs each separate
// per-vertex table costs a cache miss per neighbour; a record aligned in half a
// cache line costs one.
enum FlushField : int {
  kInA = 0,       // neighbours in A
  kInB = 1,       // neighbours in B
  kInS = 2,       // neighbours in S (nbNeighborsInS, copied for each run)
  kTurn = 3,      // the sending side's order among ties
  kPriority = 4,  // the priority of C's order, drawn for each run
  kPlace = 5,     // where the vertex stands in the working record, -1 for nowhere (below)
  kLinks = 6,     // two entries: the sending side's bucket links
  kFlushFields = kRecordFields
};
// The heaps of the working record. A vertex at position i of heap h has the
// place h n + i, its value's entry in valueStore: one field gives both its heap
// and its position there. kSideNone: between leaving one heap and entering
// another.
enum FlushSide : int { kSideNone = -1, kSideA = 0, kSideB = 1, kSideC = 2 };

inline int* flushRecord(int* records, int v) { return records + static_cast<std::ptrdiff_t>(v) * kFlushFields; }
inline const int* flushRecord(const int* records, int v) {
  return records + static_cast<std::ptrdiff_t>(v) * kFlushFields;
}

// Working memory of the flush search, allocated once per graph. Its vertex
// records and the values of its working record lie on the tables it shares
// with the flow engine (SeparatorTables).
struct SeparatorSearch {
  Separator separator;  // a caller's record: each search writes its result here
  Separator sep;        // working record of the runs
  // Best separation of the current search; the decomposition takes the results
  // of both separator searches here, which spares it a copy and a record.
  Separator bestSep;
  bool sepAllocated = false;
  // The values of sep's three heaps are the tables' valueStore, n entries each
  // (A, B then C); their positions are the records' places (sep's heaps have
  // no ind table). sep is set up anew for each set the flush search works on.
  // Positions written by the heaps of the records made by newResultSeparator
  // (separator, bestSep), which are read through val only: one table for all.
  std::vector<int> resultPositions;

  // The vertex records (see FlushField), then those of the sending side's
  // bucket heads: the tables' records, which the orders read through this
  // workspace. Each search sets the fields it reads for the vertices of its set.
  int* records = nullptr;
  // Order among ties on the sending side of a flush: the moment each vertex's
  // count there last fell (the latest first), in kTurn; clock is the next moment.
  int clock = 0;
  // The sending side in buckets of its order's first two keys (its count there,
  // then its count in S, the larger first), each bucket last come, first served,
  // which is the order of turns: every pick and update costs O(1). Used when
  // the squared degree bound in S is within the set's size and kMaxSendingBuckets
  // (searchSeparator decides per set); otherwise the sending side is a heap.
  // Its links are the records' kLinks entries.
  BucketQueue sendingQueue;
  bool sendingInBuckets = false;
  int degreeMaxInS = 0;  // the largest entry of nbNeighborsInS over S
  std::vector<SeparatorKey> separatorKeys;  // C's keys by heap position during a flush

  int nbEdgesInA = 0;
  int nbEdgesInB = 0;
  // The weights of the working record's sides when the vertices are weighed
  // (SeparatorEnv::weight); the sizes of a separation, sizeMin and sizeMax,
  // and its score then read the sides' weights instead of their vertex counts.
  int weightA = 0;
  int weightB = 0;
  int sizeMin = 0;
  int sizeMax = 0;
  double bestEval = -1.0;
  int bestIsUninitialized = 1;
  // Flushes made by the last searchSeparator call, over all its runs.
  int64_t flushesMade = 0;

  // When set, called after every move of a flush and after every pour, with the
  // working record in its current state (tests check the invariants there).
  void (*stepHook)(void* ctx, const FlushContext& s) = nullptr;
  void* stepHookCtx = nullptr;
};

// What the flush search reads: the engines' common part and its own workspace.
struct FlushContext : SeparatorEnv {
  SeparatorSearch& ss;
};

// The FlushSide of v in the working record sep, by its record's place.
int workingSide(const SeparatorSearch& ss, int v);

// The vertex that the sending side D of the current flush serves first (D not
// empty): its bucket front or its heap top.
int sendingSideTop(SeparatorSearch& ss, const Heap& D);

// Order of the sending side on the records t, send the record field of the
// counts there: fewer neighbours on the sending side, then more in S, then the
// later turn. Inline: the flush's heap moves call it for every comparison.
inline int compareSending(const int* t, int send, int x, int y) {
  const int* rx = flushRecord(t, x);
  const int* ry = flushRecord(t, y);
  if (rx[send] != ry[send]) return rx[send] < ry[send] ? 1 : 0;
  if (rx[kInS] != ry[kInS]) return rx[kInS] > ry[kInS] ? 1 : 0;
  return rx[kTurn] > ry[kTurn] ? 1 : 0;
}

// Orders; ctx is the SeparatorSearch.
int isSmallerNeighborsInA(const void* ctx, int x, int y);
int isSmallerNeighborsInB(const void* ctx, int x, int y);
int compareCVerticesFlushBtoA(const void* ctx, int x, int y);
int compareCVerticesFlushAtoB(const void* ctx, int x, int y);

void newSeparator(Separator& rec, int n, const SeparatorSearch& ss);
// A record whose heaps are only appended to and read through val (a result, or a
// stored best separation): values of its own, positions in ss.resultPositions.
void newResultSeparator(Separator& rec, int n, SeparatorSearch& ss);
// Sets up the flush search's workspace on the tables t (made for the graph).
void allocSeparation(SeparatorSearch& ss, SeparatorTables& t);
// Sets up the working record sep (on t's valueStore) and bestSep, unless done already.
void allocWorkingSeparator(SeparatorSearch& ss, SeparatorTables& t);

// Copies the contents of A, B and C into dst's heaps, which are read through val only.
void copyHeapsInto(const Heap& A, const Heap& B, const Heap& C, Separator& dst);
void copySeparator(const Separator& src, Separator& dst);

// The score of a separation with sides of a and b vertices, a separator of c
// and eA, eB edges inside the sides, by the score mode (-eval): the higher the
// better. flag is 1 during a flush into A, 0 into B.
double evalSep(const FlushContext& s, int a, int b, int c, int eA, int eB, int mode, int flag);

// Recounts the working record sep against S = list[0 .. count-1]: A, B and C
// partition S (by the records' places), no edge joins A and B, and the neighbour and
// edge counts equal their recounts. Returns "" when all hold, else the first
// violation. Edge counts are not compared when S holds a self-loop (see the
// comment in the source). Runs after every flush in builds without NDEBUG.
std::string checkSeparation(const FlushContext& s, const Separator& sep, const int* list, int count);

}  // namespace ranvik::detail
