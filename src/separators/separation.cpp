// The flush search's separations and workspace: orders, allocation, score and check.
#include "separators/separation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ranvik::detail {

namespace {

inline const SeparatorSearch& owner(const void* ctx) { return *static_cast<const SeparatorSearch*>(ctx); }

// Order of C while the receiving side fills up: first the vertices without any
// neighbour on the sending side (more neighbours on the receiving side first,
// ties answering 1), then by fewer neighbours on the sending side, more on the
// receiving side, higher priority. send and recv are the record fields of the
// counts on the two sides.
inline int compareC(const int* t, int send, int recv, int x, int y) {
  const int* rx = flushRecord(t, x);
  const int* ry = flushRecord(t, y);
  const int bx = rx[send], by = ry[send];
  if (bx == 0 && by == 0) return rx[recv] >= ry[recv] ? 1 : 0;
  if (bx == 0) return 1;
  if (by == 0) return 0;
  if (bx < by) return 1;
  if (bx > by) return 0;
  const int ax = rx[recv], ay = ry[recv];
  if (ax > ay) return 1;
  if (ax < ay) return 0;
  return rx[kPriority] > ry[kPriority] ? 1 : 0;
}

void copyHeapContents(const Heap& src, Heap& dst) {
  dst.n = src.n;
  std::copy(src.val, src.val + src.n, dst.val);
}

}  // namespace

// ---------------------------------------------------------------- orders

int workingSide(const SeparatorSearch& ss, int v) {
  const int place = flushRecord(ss.records, v)[kPlace];
  return place < 0 || ss.sep.A.size == 0 ? kSideNone : place / ss.sep.A.size;
}

int sendingSideTop(SeparatorSearch& ss, const Heap& D) {
  return ss.sendingInBuckets ? bucketTop(ss.sendingQueue) : D.val[0];
}

int isSmallerNeighborsInA(const void* ctx, int x, int y) { return compareSending(owner(ctx).records, kInA, x, y); }

int isSmallerNeighborsInB(const void* ctx, int x, int y) { return compareSending(owner(ctx).records, kInB, x, y); }

int compareCVerticesFlushBtoA(const void* ctx, int x, int y) { return compareC(owner(ctx).records, kInB, kInA, x, y); }

int compareCVerticesFlushAtoB(const void* ctx, int x, int y) { return compareC(owner(ctx).records, kInA, kInB, x, y); }

// ---------------------------------------------------------------- allocation

void newSeparator(Separator& rec, int n, const SeparatorSearch& ss) {
  allocHeap(rec.A, n, isSmallerNeighborsInA, &ss);
  allocHeap(rec.B, n, isSmallerNeighborsInB, &ss);
  allocHeap(rec.C, n, compareCVerticesFlushBtoA, &ss);
}

void newResultSeparator(Separator& rec, int n, SeparatorSearch& ss) {
  const size_t size = static_cast<size_t>(n > 0 ? n : 1);
  if (ss.resultPositions.size() < size) ss.resultPositions.assign(size, -1);
  int* positions = ss.resultPositions.data();
  allocHeapValues(rec.A, n, isSmallerNeighborsInA, &ss, positions);
  allocHeapValues(rec.B, n, isSmallerNeighborsInB, &ss, positions);
  allocHeapValues(rec.C, n, compareCVerticesFlushBtoA, &ss, positions);
}

void allocSeparation(SeparatorSearch& ss, SeparatorTables& t) {
  ss.records = t.records;
  ss.separatorKeys.clear();
  allocBucketsOn(ss.sendingQueue, t.n, kMaxSendingBuckets, ss.records + kLinks, kFlushFields);
}

void allocWorkingSeparator(SeparatorSearch& ss, SeparatorTables& t) {
  if (ss.sepAllocated) return;
  const int n = t.n;
  const size_t size = static_cast<size_t>(n);
  ensureValueStore(t);
  int* store = t.valueStore.data();
  allocHeapOn(ss.sep.A, n, isSmallerNeighborsInA, &ss, store, nullptr);
  allocHeapOn(ss.sep.B, n, isSmallerNeighborsInB, &ss, store + size, nullptr);
  allocHeapOn(ss.sep.C, n, compareCVerticesFlushBtoA, &ss, store + 2 * size, nullptr);
  if (ss.bestSep.A.val == nullptr) newResultSeparator(ss.bestSep, n, ss);
  ss.sepAllocated = true;
}

void copyHeapsInto(const Heap& A, const Heap& B, const Heap& C, Separator& dst) {
  copyHeapContents(A, dst.A);
  copyHeapContents(B, dst.B);
  copyHeapContents(C, dst.C);
}

void copySeparator(const Separator& src, Separator& dst) { copyHeapsInto(src.A, src.B, src.C, dst); }

// ---------------------------------------------------------------- evaluation

double evalSep(const FlushContext& s, int a, int b, int c, int eA, int eB, int mode, int flag) {
  if (a == 0 || b == 0) return 0.0;
  const int lo = std::min(a, b), hi = std::max(a, b), d = hi - lo;
  const int eMax = std::max(eA, eB), eMin = std::min(eA, eB);
  const double c1 = static_cast<double>(c + 1);
  // sqrt(a + b) - |sqrt a - sqrt b|, used by modes 0 and 3.
  auto balance = [a, b]() {
    const double sa = std::sqrt(static_cast<double>(a)), sb = std::sqrt(static_cast<double>(b));
    return std::sqrt(static_cast<double>(a + b)) - (sb < sa ? sa - sb : sb - sa);
  };
  switch (mode) {
    case 0: {
      const double t = balance();
      return t * t / c1 / c1;
    }
    case 1:
      return 1.0 / (c + std::sqrt(eMax * s.cfg.coeffHeightNbEdges));
    case 2:
      return lo / c1;
    case 3: {
      const double t = balance();
      return c > 0 ? t / c / c : t / 1;
    }
    case 4:
      return 1.0 / c1;
    case 5:
      if (flag == 1) {
        if (b <= s.ss.sizeMin) return 1.0 / c1 / c1;
        return 2.0 * eB / (b - 1) / (b - 1) / c1 / c1;
      }
      if (a == 1) return 1.0 / c1;
      return 2.0 * eA / (a - 1) / (a - 1) / c1 / c1;
    case 11:
      if (a < b) return (a + c) / (c + std::sqrt(std::sqrt(2.0 * eB)));
      return (b + c) / (c + std::sqrt(std::sqrt(2.0 * eA)));
    case 33:
      return 1.0 / c1 / c1 / std::sqrt(eMax + 1.0 - eMin);
    default:
      break;
  }
  // The remaining modes: a + b + c is |S|, so the first form serves small sets.
  if (a + b + c <= 7) {
    if (c == 0) return 1.0 / (d + 1);
    return 1.0 / (d + 1) / (d + 1) / c;
  }
  const int nbEdgesInS = s.tables.nbEdgesInS;
  const int touchingC = nbEdgesInS - eA - eB;  // edges of S with an end in C
  switch (mode) {
    case 6:
      return lo;
    case 7:
      return c > 0 ? static_cast<double>(touchingC) / c / (d + 1) : nbEdgesInS;
    case 8:
      return c > 0 ? static_cast<double>(touchingC) / c : nbEdgesInS;
    case 9:
      return static_cast<double>(lo) / (eMax + 1);
    default:
      return 0.0;
  }
}

// ---------------------------------------------------------------- verification

std::string checkSeparation(const FlushContext& s, const Separator& sep, const int* list, int count) {
  const SeparatorSearch& ss = s.ss;
  if (sep.A.n + sep.B.n + sep.C.n != count) return "sizes of A, B and C do not add up to |S|";
  const Heap* sets[3] = {&sep.A, &sep.B, &sep.C};
  const char* names[3] = {"A", "B", "C"};
  // Each vertex of S in the set its record's place names, at the position the
  // place says; with the sizes adding up to |S|, the sets then hold nothing else.
  const int* t = ss.records;
  const int* nbS = s.tables.nbNeighborsInS.data();
  auto sideOf = [&ss](int v) { return workingSide(ss, v); };
  for (int i = 0; i < count; i++) {
    const int v = list[i];
    const int h = sideOf(v);
    if (h != kSideA && h != kSideB && h != kSideC)
      return "vertex " + std::to_string(v) + " is in none of A, B, C (place " +
             std::to_string(flushRecord(t, v)[kPlace]) + ")";
    const int p = flushRecord(t, v)[kPlace] - h * sep.A.size;
    if (p < 0 || p >= sets[h]->n || sets[h]->val[p] != v)
      return "vertex " + std::to_string(v) + " misplaced in " + names[h];
    if (flushRecord(t, v)[kInS] != nbS[v])
      return "vertex " + std::to_string(v) + ": its record's count in S differs from nbNeighborsInS";
  }
  // Neighbour counts over the entries of the neighbour arrays (repeats counted).
  // A self-loop gives a vertex itself as a neighbour; the incremental edge counts
  // then drift (a vertex entering a side gains no edge for its loop, one leaving
  // it loses the loop's two entries), so edge counts are compared only without.
  int64_t sumA = 0, sumB = 0;
  bool selfLoop = false;
  for (int i = 0; i < count; i++) {
    const int v = list[i];
    const int* nb = s.g.neighbors[v];
    int inA = 0, inB = 0;
    for (int j = 0, e = nbS[v]; j < e; j++) {
      const int u = nb[j];
      if (u == v) selfLoop = true;
      if (sideOf(u) == kSideA) inA++;
      if (sideOf(u) == kSideB) inB++;
    }
    const int* rv = flushRecord(t, v);
    if (inA != rv[kInA])
      return "count in A of " + std::to_string(v) + " is " + std::to_string(rv[kInA]) + ", recount " +
             std::to_string(inA);
    if (inB != rv[kInB])
      return "count in B of " + std::to_string(v) + " is " + std::to_string(rv[kInB]) + ", recount " +
             std::to_string(inB);
    if (sideOf(v) == kSideA) {
      if (inB != 0) return "an edge joins A and B at vertex " + std::to_string(v);
      sumA += inA;
    }
    if (sideOf(v) == kSideB) sumB += inB;
  }
  if (s.weight != nullptr) {
    int64_t wA = 0, wB = 0;
    for (int i = 0; i < sep.A.n; i++) wA += s.weight[sep.A.val[i]];
    for (int i = 0; i < sep.B.n; i++) wB += s.weight[sep.B.val[i]];
    if (ss.weightA != wA || ss.weightB != wB)
      return "side weights " + std::to_string(ss.weightA) + ", " + std::to_string(ss.weightB) + ", recount " +
             std::to_string(wA) + ", " + std::to_string(wB);
  }
  if (!selfLoop) {
    if (ss.nbEdgesInA != sumA / 2)
      return "nbEdgesInA is " + std::to_string(ss.nbEdgesInA) + ", recount " + std::to_string(sumA / 2);
    if (ss.nbEdgesInB != sumB / 2)
      return "nbEdgesInB is " + std::to_string(ss.nbEdgesInB) + ", recount " + std::to_string(sumB / 2);
  }
  return "";
}

}  // namespace ranvik::detail
