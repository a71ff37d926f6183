// Randomised search of a vertex separator (A, B, C) inside a set of vertices S.
//
// A run starts with S on side B and sweeps the separator C back and forth
// through S: a flush moves vertices one at a time from the sending side to the
// receiving side, pushing the moved vertex's neighbours on the sending side into
// C so that no edge ever joins A and B. Every step whose sides lie in the
// admitted size range is scored, and the best separation of the search is kept.
//
// During a flush C is an indexed binary heap (each position's key stored beside
// it) and so is the sending side when S
// has a vertex of large degree: every pick and every count update costs
// O(log |S|). When the degrees in S are small, the sending side's keys are small
// integers and it is a bucket queue instead, where both cost O(1): on sparse
// graphs the heap of the sending side took half of the flush time. The sending
// side D is ordered by fewest neighbours in D, then most neighbours
// in S (for a vertex of D, those outside D are all in C, since no edge joins D
// and the receiving side, so among equals in D this is the most neighbours in C),
// then last come, first served: the vertex whose count in D fell last goes
// first, and at the start of a flush the earliest arrival in D. Serving ties in
// that order keeps the flush working at one place of its front; on grid-like
// graphs, with thousands of ties, it gives lower trees than serving them in
// arrival order or at random. The receiving side R only grows by appending
// during a flush, so its arrival order rebuilds a record; it is heap-ordered when
// it becomes the sending side of the next flush.
#include "separators/flush.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "core/heapmoves.h"

namespace ranvik::detail {

namespace {

// Score given to a separation stored at the end of a first flush into A that
// recorded nothing: its sides were outside the admitted size range, so it was
// never scored. Minus infinity lets any scored separation of the rest of the
// search replace it (a later record needs a strictly greater score), while it
// still stands as the answer when nothing is ever scored.
constexpr double kFallbackEval = -std::numeric_limits<double>::infinity();

// How many entries ahead a pass over a vertex list asks for the record of the
// vertex it will reach: enough to cover a memory access at the pass's pace.
constexpr int kAhead = 16;

// The sending side's order as a function object, so that the heap moves of the
// flush inline it (the Heap's own compare pointer serves makeHeap and tests).
struct SendingOrder {
  const int* t;
  int send;
  bool operator()(int x, int y) const { return compareSending(t, send, x, y) != 0; }
};

// C's order as one number per vertex, smaller first: the count on the sending
// side, then the count on the receiving side reversed, then the priority
// reversed. It refines the order of C's Heap comparators (compareC in
// separation.cpp), whose ties among the vertices without a neighbour on the
// sending side it breaks by priority too. C's heap keeps the key of each
// position beside it, so that its moves read one array in heap order instead
// of the records of scattered vertices (on sparse graphs C's heap took a third
// of the flush time, most of it waiting for memory). rec is the vertex's record.
inline SeparatorKey separatorKey(const int* rec, int send, int recv) {
  const uint64_t hi = (static_cast<uint64_t>(static_cast<uint32_t>(rec[send])) << 32) |
                      (UINT32_MAX - static_cast<uint32_t>(rec[recv]));
  const uint64_t lo = UINT32_MAX - static_cast<uint32_t>(rec[kPriority]);
  return (static_cast<SeparatorKey>(hi) << 64) | lo;
}

// The positions of one heap of the working record, kept in the vertex records:
// a vertex at position i of the heap whose values start at entry base of
// valueStore has the place base + i (see kPlace).
struct Places {
  int* t;
  int base;
  void set(int v, int i) const { flushRecord(t, v)[kPlace] = base + i; }
  int of(int v) const { return flushRecord(t, v)[kPlace] - base; }
  void clear(int v) const { flushRecord(t, v)[kPlace] = -1; }
};

// Appends v to h, whose positions are at.
inline void append(Heap& h, Places at, int v) {
  h.val[h.n] = v;
  at.set(v, h.n);
  h.n++;
}

// A heap of the working record for the moves of core/heapmoves: vertices and
// their places at, in the order less (a function object, so that the moves of
// the flush inline it).
template <class Less>
struct PlacedSlots {
  int* val;
  Places at;
  Less order;
  int get(int i) const { return val[i]; }
  void put(int i, int v) const {
    val[i] = v;
    at.set(v, i);
  }
  bool less(int a, int b) const { return order(a, b); }
};

// C's heap: the key of the vertex at position i is key[i].
struct KeyedSlots {
  struct Entry {
    int vertex;
    SeparatorKey key;
  };
  int* val;
  SeparatorKey* key;
  Places at;
  Entry get(int i) const { return {val[i], key[i]}; }
  void put(int i, const Entry& e) const {
    val[i] = e.vertex;
    key[i] = e.key;
    at.set(e.vertex, i);
  }
  static bool less(const Entry& a, const Entry& b) { return a.key < b.key; }
};

// The same removal as heapRemove: the last entry fills the gap and moves.
template <class Less>
void removeFrom(Heap& h, Places at, int v, Less less) {
  const int p = at.of(v);
  at.clear(v);
  h.n--;
  if (p == h.n) return;
  const int w = h.val[h.n];
  h.val[p] = w;
  at.set(w, p);
  const PlacedSlots<Less> slots{h.val, at, less};
  if (less(v, w))
    siftDown(slots, h.n, p);
  else
    siftUp(slots, p);
}

template <class Less>
void heapify(Heap& h, Places at, Less less) {
  const PlacedSlots<Less> slots{h.val, at, less};
  for (int i = h.n / 2 - 1; i >= 0; i--) siftDown(slots, h.n, i);
}

// The moves of one flush direction: R is the receiving side, D the sending side.
struct Flow {
  const Graph& g;
  int* t;  // the vertex records
  Heap& R;
  Heap& D;
  Heap& C;
  int r;      // record field of the count in R (kInA or kInB)
  int d;      // record field of the count in D
  Places atR, atD, atC;  // the three heaps' places
  int cap;    // the heaps' capacity: the places of D are atD.base .. atD.base + cap - 1
  int& eR;    // edges inside R
  int& eD;    // edges inside D
  const int* w;  // the vertices' weights, or null when each weighs 1
  int& wR;    // R's weight (kept only when weighed)
  int& wD;    // D's weight
  int& clock;  // the next turn
  SendingOrder dLess;
  SeparatorKey* ck;   // C's keys by heap position
  BucketQueue* dq;    // the sending side's buckets, or null when D is a heap
  int width;          // buckets per count in D: largest degree in S + 1

  int* at(int v) const { return flushRecord(t, v); }
  bool inD(const int* rec) const { return static_cast<unsigned>(rec[kPlace] - atD.base) < static_cast<unsigned>(cap); }
  // C's places come last: every place from its base on is C's.
  bool inC(const int* rec) const { return rec[kPlace] >= atC.base; }
};

inline SeparatorKey keyOf(const Flow& f, const int* rec) { return separatorKey(rec, f.d, f.r); }

inline KeyedSlots separatorSlots(const Flow& f) { return {f.C.val, f.ck, f.atC}; }

// A count of v (record rec) in C has changed in the direction that can only raise it.
inline void raiseInC(Flow& f, const int* rec) {
  const int i = rec[kPlace] - f.atC.base;
  f.ck[i] = keyOf(f, rec);
  siftUp(separatorSlots(f), i);
}

void insertIntoC(Flow& f, int v) {
  append(f.C, f.atC, v);
  f.ck[f.C.n - 1] = keyOf(f, f.at(v));
  siftUp(separatorSlots(f), f.C.n - 1);
}

void removeFromC(Flow& f, int v) {
  Heap& C = f.C;
  const int p = f.atC.of(v);
  f.atC.clear(v);
  C.n--;
  if (p == C.n) return;
  const SeparatorKey gone = f.ck[p];
  const int w = C.val[C.n];
  C.val[p] = w;
  f.atC.set(w, p);
  f.ck[p] = f.ck[C.n];
  if (gone < f.ck[p])
    siftDown(separatorSlots(f), C.n, p);
  else
    siftUp(separatorSlots(f), p);
}

// D's bucket of a vertex with record rec: fewer neighbours in D first, then more in S.
inline int sendingBucket(const Flow& f, const int* rec) { return rec[f.d] * f.width + (f.width - 1 - rec[kInS]); }

inline int sendingTop(Flow& f) { return f.dq != nullptr ? bucketTop(*f.dq) : f.D.val[0]; }

// v leaves the sending side. In buckets, D's array is a plain list: the last
// entry fills the gap.
void leaveD(Flow& f, int v) {
  if (f.w != nullptr) f.wD -= f.w[v];
  if (f.dq == nullptr) {
    removeFrom(f.D, f.atD, v, f.dLess);
    return;
  }
  bucketRemove(*f.dq, v);
  Heap& D = f.D;
  const int p = f.atD.of(v);
  f.atD.clear(v);
  D.n--;
  if (p == D.n) return;
  const int w = D.val[D.n];
  D.val[p] = w;
  f.atD.set(w, p);
}

Flow makeFlow(FlushContext& s, Heap& R, Heap& D, Heap& C, int r, int d, int& eR, int& eD, int& wR, int& wD) {
  SeparatorSearch& ss = s.ss;
  int* t = ss.records;
  const SendingOrder dLess{t, d};
  BucketQueue* dq = ss.sendingInBuckets ? &ss.sendingQueue : nullptr;
  const int cap = ss.sep.A.size;
  const Places atR{t, (r == kInA ? kSideA : kSideB) * cap};
  const Places atD{t, (d == kInA ? kSideA : kSideB) * cap};
  const Places atC{t, kSideC * cap};
  return Flow{s.g,   t,      R,    D,        C,  r,  d, atR, atD, atC, cap, eR, eD, s.weight, wR, wD, ss.clock, dLess,
              ss.separatorKeys.data(), dq, ss.degreeMaxInS + 1};
}

Flow flowIntoA(FlushContext& s, Heap& A, Heap& B, Heap& C) {
  SeparatorSearch& ss = s.ss;
  return makeFlow(s, A, B, C, kInA, kInB, ss.nbEdgesInA, ss.nbEdgesInB, ss.weightA, ss.weightB);
}

Flow flowIntoB(FlushContext& s, Heap& A, Heap& B, Heap& C) {
  SeparatorSearch& ss = s.ss;
  return makeFlow(s, B, A, C, kInB, kInA, ss.nbEdgesInB, ss.nbEdgesInA, ss.weightB, ss.weightA);
}

inline void afterStep(const FlushContext& s) {
  if (s.ss.stepHook != nullptr) s.ss.stepHook(s.ss.stepHookCtx, s);
}

// How many neighbours ahead a loop over a vertex's neighbours asks for their
// records: the first ones before it starts, so that their cache misses overlap.
constexpr int kNeighboursAhead = 8;

inline void prefetchFirstNeighbours(const Flow& f, const int* nb, int e) {
  for (int j = 0, k = std::min(e, kNeighboursAhead); j < k; j++) __builtin_prefetch(f.at(nb[j]), 1);
}

inline void prefetchAhead(const Flow& f, const int* nb, int j, int e) {
  if (j + kNeighboursAhead < e) __builtin_prefetch(f.at(nb[j + kNeighboursAhead]), 1);
}

// u has just left D: its neighbours in S have one neighbour less in D.
void loseNeighborInD(Flow& f, int u) {
  const int* nb = f.g.neighbors[u];
  const int e = f.at(u)[kInS];
  prefetchFirstNeighbours(f, nb, e);
  for (int j = 0; j < e; j++) {
    prefetchAhead(f, nb, j, e);
    const int w = nb[j];
    int* rw = f.at(w);
    rw[f.d]--;
    if (f.inD(rw)) {
      // A smaller count outweighs the later turn: the vertex can only rise.
      rw[kTurn] = f.clock++;
      if (f.dq != nullptr) {
        bucketRemove(*f.dq, w);
        bucketPush(*f.dq, w, sendingBucket(f, rw));
      } else {
        siftUp(PlacedSlots<SendingOrder>{f.D.val, f.atD, f.dLess}, f.atD.of(w));
      }
    } else if (f.inC(rw)) {
      raiseInC(f, rw);
    }
  }
}

// v is appended to R: its neighbours in S have one neighbour more in R.
void enterR(Flow& f, int v) {
  append(f.R, f.atR, v);
  if (f.w != nullptr) f.wR += f.w[v];
  const int* rv = f.at(v);
  const int* nb = f.g.neighbors[v];
  const int e = rv[kInS];
  prefetchFirstNeighbours(f, nb, e);
  for (int j = 0; j < e; j++) {
    prefetchAhead(f, nb, j, e);
    const int w = nb[j];
    int* rw = f.at(w);
    rw[f.r]++;
    if (f.inC(rw)) raiseInC(f, rw);
  }
}

void moveCToR(Flow& f, int v) {
  removeFromC(f, v);
  f.eR += f.at(v)[f.r];
  enterR(f, v);
}

// v has no neighbour in R (no edge joins A and B), so R gains no edge.
void moveDToR(Flow& f, int v) {
  leaveD(f, v);
  f.eD -= f.at(v)[f.d];
  loseNeighborInD(f, v);
  enterR(f, v);
}

// The vertex of the next step, or -1 when C and D are both empty (which the size
// checks after every step prevent). Sets fromC when it is taken from C.
int chooseVertex(FlushContext& s, Flow& f, bool& fromC) {
  if (f.C.n > 0 && (f.D.n == 0 || s.rnd(100) >= s.forceChoicePercent)) {
    fromC = true;
    const int r = s.rnd(100);
    if (r < s.cfg.perChooseInCAtRandom) return f.C.val[s.rnd(f.C.n)];
    return f.C.val[0];
  }
  fromC = false;
  if (f.D.n == 0) return -1;
  return sendingTop(f);
}

// Sends every separator vertex without a neighbour in D on into R. C's order puts
// those vertices first, so they are taken from its top; the move keeps C ordered.
void pourCIntoR(Flow& f) {
  while (f.C.n > 0 && f.at(f.C.val[0])[f.d] == 0) moveCToR(f, f.C.val[0]);
}

// The pour of a flush that scored nothing: one pass over C's array, in which a
// vertex that a removal moves into the scanned position waits, and C is not
// reordered after the count increments (the next flush orders it anew). It costs
// O(|C|) but runs once per flush. On a star it leaves part of the leaves in C,
// and that is what lets the next flush find the centre: the leaves in C go first,
// the first takes the centre into C and the others follow on their own side;
// after a complete pour everything is on one side and every later flush, like the
// first, takes the centre across at its second step.
void pourOnePass(Flow& f) {
  Heap& C = f.C;
  for (int i = 0; i < C.n; i++) {
    const int u = C.val[i];
    int* ru = f.at(u);
    if (ru[f.d] != 0) continue;
    removeFromC(f, u);
    append(f.R, f.atR, u);
    if (f.w != nullptr) f.wR += f.w[u];
    f.eR += ru[f.r];
    // Only counts of vertices of S are ever read: u's neighbours in S come first.
    const int* nb = f.g.neighbors[u];
    for (int j = 0, e = ru[kInS]; j < e; j++) f.at(nb[j])[f.r]++;
  }
}

// Stores the working separation in bestSep by copying, with the separator's
// neighbour counts in A and B.
void storeByCopy(FlushContext& s, const Heap& A, const Heap& B, const Heap& C) {
  SeparatorSearch& ss = s.ss;
  copyHeapsInto(A, B, C, ss.bestSep);
  const int* t = ss.records;
  int* out = s.tables.nbNInABCopy.data();
  for (int i = 0; i < C.n; i++) {
    const int u = C.val[i];
    const int* ru = flushRecord(t, u);
    out[u] = ru[kInA] + ru[kInB];
  }
}

// Records the working separation with the given score. The pour first moves into
// R what can go there; the stored separation is the poured one. On large graphs
// only R's size is remembered and the separation is rebuilt when the flush ends.
void recordSeparation(FlushContext& s, Flow& f, Heap& A, Heap& B, Heap& C, double score, int& remembered) {
  pourCIntoR(f);
  s.ss.bestIsUninitialized = 0;
  s.ss.bestEval = score;
  if (s.g.n >= s.cfg.separatorJustMemoSizeMin)
    remembered = f.R.n;
  else
    storeByCopy(s, A, B, C);
  afterStep(s);
}

// Orders D, filled in arrival order, and C for the flush f: the earliest arrival
// in D gets the latest first turn.
//
// D's array is in the arrival order of the previous flush, which on a large graph
// jumps between distant vertex records: each pass over it asks for the record a
// fixed distance ahead, and with buckets the turns and the pushes share one pass.
void startFlush(Flow& f) {
  Heap& D = f.D;
  const int nD = D.n;
  const int* val = D.val;
  f.clock = nD + 1;
  if (f.dq != nullptr) {
    BucketQueue& q = *f.dq;
    resetBuckets(q, f.width * f.width);
    // Pushed from the latest turn to the earliest, so each bucket's front is its earliest arrival.
    for (int i = nD - 1; i >= 0; i--) {
      if (i >= kAhead) __builtin_prefetch(f.at(val[i - kAhead]), 1);
      const int v = val[i];
      int* rv = f.at(v);
      rv[kTurn] = nD - i;
      bucketPush(q, v, sendingBucket(f, rv));
    }
  } else {
    for (int i = 0; i < nD; i++) {
      if (i + kAhead < nD) __builtin_prefetch(f.at(val[i + kAhead]), 1);
      f.at(val[i])[kTurn] = nD - i;
    }
    heapify(D, f.atD, f.dLess);
  }
  Heap& C = f.C;
  for (int i = 0; i < C.n; i++) f.ck[i] = keyOf(f, f.at(C.val[i]));
  for (int i = C.n / 2 - 1; i >= 0; i--) siftDown(separatorSlots(f), C.n, i);
}

}  // namespace

void initSeparator(FlushContext& s, const int* list, int count, Separator& sep) {
  SeparatorSearch& ss = s.ss;
  resetHeap(sep.A);
  resetHeap(sep.B);
  resetHeap(sep.C);
  ss.nbEdgesInA = 0;
  ss.nbEdgesInB = s.tables.nbEdgesInS;
  ss.weightA = ss.weightB = 0;
  const int* nbS = s.tables.nbNeighborsInS.data();
  const Places atB{ss.records, kSideB * ss.sep.A.size};
  for (int i = 0; i < count; i++) {
    const int v = list[i];
    append(sep.B, atB, v);
    int* rv = flushRecord(ss.records, v);
    rv[kInA] = 0;
    rv[kInB] = rv[kInS] = nbS[v];
  }
  if (s.weight != nullptr) ss.weightB = setWeight(s, list, count);
}


// The size of a side that the size bounds and the score read: its weight when
// the vertices are weighed, else its vertex count.
inline int sideSize(const FlushContext& s, const Heap& side, int weight) {
  return s.weight != nullptr ? weight : side.n;
}

void flushBtoA(FlushContext& s, Heap& A, Heap& B, Heap& C, int count, int mode, int seed) {
  SeparatorSearch& ss = s.ss;
  Flow f = flowIntoA(s, A, B, C);
  startFlush(f);
  int remembered = -1;
  int v = seed;  // the seed step runs without a test of the stop flag
  for (;;) {
    if (v != -1) {
      moveDToR(f, v);
    } else {
      if (s.stop.stopped()) break;
      bool fromC = false;
      v = chooseVertex(s, f, fromC);
      if (v == -1) break;
      if (fromC)
        moveCToR(f, v);
      else
        moveDToR(f, v);
    }
    removeNeighborsFromB(s, v, A, B, C);
    v = -1;
    afterStep(s);

    const int a = sideSize(s, A, ss.weightA), b = sideSize(s, B, ss.weightB);
    if (a >= ss.sizeMax || b < ss.sizeMin) break;
    if (a < ss.sizeMin) continue;
    const double score = evalSep(s, a, b, C.n, ss.nbEdgesInA, ss.nbEdgesInB, mode, 1);
    if (ss.bestIsUninitialized == 1 || score > ss.bestEval) recordSeparation(s, f, A, B, C, score, remembered);
  }

  if (ss.bestIsUninitialized == 1 && A.n < count) {
    // Nothing scored yet in this search: keep the end state so that the search
    // always has an answer.
    pourOnePass(f);
    ss.bestIsUninitialized = 0;
    ss.bestEval = kFallbackEval;
    storeByCopy(s, A, B, C);
    afterStep(s);
    return;
  }
  if (remembered != -1) {
    copyHeapsInto(A, B, C, ss.bestSep);
    builtBestSeparator(s, ss.bestSep.A, ss.bestSep.B, ss.bestSep.C, kInA, kInB, remembered);
  }
}

void flushAtoB(FlushContext& s, Heap& A, Heap& B, Heap& C, int mode) {
  if (s.stop.stopped()) return;
  SeparatorSearch& ss = s.ss;
  Flow f = flowIntoB(s, A, B, C);
  startFlush(f);
  int remembered = -1;
  for (;;) {
    bool fromC = false;
    const int v = chooseVertex(s, f, fromC);
    if (v == -1) break;
    if (fromC)
      moveCToR(f, v);
    else
      moveDToR(f, v);
    removeNeighborsFromA(s, v, A, B, C);
    afterStep(s);

    const int a = sideSize(s, A, ss.weightA), b = sideSize(s, B, ss.weightB);
    if (b >= ss.sizeMax || a < ss.sizeMin) break;
    if (b >= ss.sizeMin) {
      const double score = evalSep(s, a, b, C.n, ss.nbEdgesInA, ss.nbEdgesInB, mode, 0);
      if (ss.bestIsUninitialized == 1 || score > ss.bestEval) recordSeparation(s, f, A, B, C, score, remembered);
    }
    if (s.stop.stopped()) break;
  }

  if (remembered != -1) {
    copyHeapsInto(A, B, C, ss.bestSep);
    builtBestSeparator(s, ss.bestSep.B, ss.bestSep.A, ss.bestSep.C, kInB, kInA, remembered);
  }
}

void removeNeighborsFromB(FlushContext& s, int v, Heap& A, Heap& B, Heap& C) {
  SeparatorSearch& ss = s.ss;
  Flow f = flowIntoA(s, A, B, C);
  int* toThrow = s.tables.scratchA.data();
  int nbToThrow = 0;
  const int* nb = s.g.neighbors[v];
  for (int j = 0, e = f.at(v)[kInS]; j < e; j++) {
    const int u = nb[j];
    const int* ru = f.at(u);
    if (!f.inD(ru)) continue;
    if (ru[kInB] == 0) toThrow[nbToThrow++] = u;
    leaveD(f, u);
    insertIntoC(f, u);
    ss.nbEdgesInB -= ru[kInB];
    loseNeighborInD(f, u);
  }
  // Those pushed without any neighbour in B go straight on into A, as long as
  // B keeps two vertices and C is not emptied.
  if (nbToThrow == 0 || C.n == 0 || B.n < 2) return;
  for (int i = 0; i < nbToThrow; i++) {
    if (B.n < 2 || C.n == 0) break;
    const int t = toThrow[i];
    const int* rt = f.at(t);
    if (f.inC(rt) && rt[kInB] == 0) moveCToR(f, t);
  }
}

void removeNeighborsFromA(FlushContext& s, int v, Heap& A, Heap& B, Heap& C) {
  SeparatorSearch& ss = s.ss;
  Flow f = flowIntoB(s, A, B, C);
  int z = 0;
  const int* nb = s.g.neighbors[v];
  const int e = f.at(v)[kInS];
  for (int j = 0; j < e; j++) {
    const int u = nb[j];
    const int* ru = f.at(u);
    if (!f.inD(ru)) continue;
    if (ru[kInA] == 0) z++;
    leaveD(f, u);
    insertIntoC(f, u);
    ss.nbEdgesInA -= ru[kInA];
    loseNeighborInD(f, u);
  }
  // Every neighbour of v standing in C without a neighbour in A goes on into B,
  // as long as A keeps two vertices and C is not emptied.
  if (z == 0 || C.n == 0 || A.n < 2) return;
  for (int j = 0; j < e; j++) {
    if (A.n < 2 || C.n == 0) break;
    const int t = nb[j];
    const int* rt = f.at(t);
    if (f.inC(rt) && rt[kInA] == 0) moveCToR(f, t);
  }
}

void builtBestSeparator(FlushContext& s, Heap& R, Heap& D, Heap& C, int countR, int countD, int k) {
  SeparatorSearch& ss = s.ss;
  int* dest = s.tables.scratchB.data();
  int* inAB = s.tables.nbNInABCopy.data();
  const int* nbS = s.tables.nbNeighborsInS.data();
  const int* t = ss.records;
  // Only entries of S are read below, and R, D and C hold S: copying theirs and
  // walking only the neighbours in S keeps the rebuild proportional to S.
  for (const Heap* h : {&R, &D, &C})
    for (int i = 0; i < h->n; i++) dest[h->val[i]] = flushRecord(t, h->val[i])[countR];
  // R grew by appending: its vertices past the first k arrived after the record.
  while (R.n > k) {
    const int u = R.val[--R.n];
    heapJustAdd(u, C);
    for (int j = 0, e = nbS[u]; j < e; j++) dest[s.g.neighbors[u][j]]--;
  }
  for (int i = 0; i < C.n; i++) {
    const int u = C.val[i];
    inAB[u] = flushRecord(t, u)[countD] + dest[u];
  }
  R.n = k;
  // Only the vertices with a neighbour in the rebuilt R stay in C.
  int i = 0;
  while (i < C.n) {
    const int u = C.val[i];
    if (dest[u] != 0) {
      i++;
      continue;
    }
    C.val[i] = C.val[--C.n];
    heapJustAdd(u, D);
    for (int j = 0, e = nbS[u]; j < e; j++) inAB[s.g.neighbors[u][j]]++;
  }
}

}  // namespace ranvik::detail
