// Randomised search of a vertex separator inside a set of vertices: its runs,
// each a series of flushes from a starting state, and the best separation found.
#include "separators/separator.h"

#include <climits>
#include <cstdint>
#include <string>

#include "core/utils.h"
#include "separators/flush.h"

namespace ranvik::detail {

namespace {

// The work of a flush per vertex and edge of the set (rate measured on the shared graphs).
constexpr int64_t kFlushNanos = 5;

// A vertex of least count in the record field key among D's members, uniformly
// among the ties, counted in D's array order; -1 when D is empty.
int leastDegreeSeed(FlushContext& s, const Heap& D, int key) {
  if (D.n == 0) return -1;
  const int* t = s.ss.records;
  auto countOf = [t, key](int v) { return flushRecord(t, v)[key]; };
  int least = countOf(D.val[0]), ties = 0;
  for (int i = 0; i < D.n; i++) {
    const int k = countOf(D.val[i]);
    if (k < least) {
      least = k;
      ties = 0;
    }
    if (k == least) ties++;
  }
  int pick = s.rnd(ties);
  for (int i = 0;; i++)
    if (countOf(D.val[i]) == least && pick-- == 0) return D.val[i];
}

[[maybe_unused]] void verifyAfterFlush(const FlushContext& s, const Separator& sep, const int* list, int count) {
  const std::string why = checkSeparation(s, sep, list, count);
  if (!why.empty()) RV_FAIL(why.c_str());
}

}  // namespace

// ---------------------------------------------------------------- driver

int searchSeparator(FlushContext& s, const int* list, int count, Separator& result, int nbRuns, int nbFlushes, int depth,
                    int stallPairs) {
  SeparatorSearch& ss = s.ss;
  const int n = s.g.n;
  allocWorkingSeparator(ss, s.tables);
  ss.bestEval = -1.0;
  ss.bestIsUninitialized = 1;
  ss.flushesMade = 0;
  // Percentages of |S| (of its weight when weighed), truncated; formed in 64
  // bits so that large sets cannot overflow.
  const int64_t total = setWeight(s, list, count);
  const int64_t lo = total * s.cfg.ratioMin / 100;
  ss.sizeMin = lo == 0 ? 1 : static_cast<int>(lo);
  ss.sizeMax = static_cast<int>(total * s.cfg.ratioMax / 100);
  if (count <= 0) return 0;
  // C's keys are indexed by heap position, so they need no more entries than the
  // largest set searched; where the large sets go to the flow engine the table
  // stays small (with several searches at once this saves 16 bytes per vertex each).
  if (ss.separatorKeys.size() < static_cast<size_t>(count)) ss.separatorKeys.resize(static_cast<size_t>(count));
  const int* nbS = s.tables.nbNeighborsInS.data();
  int degreeMax = 0;
  for (int i = 0; i < count; i++) degreeMax = std::max(degreeMax, nbS[list[i]]);
  ss.degreeMaxInS = degreeMax;
  // A flush resets every bucket: worth it while they are no more than the vertices.
  const int64_t buckets = (static_cast<int64_t>(degreeMax) + 1) * (degreeMax + 1);
  ss.sendingInBuckets = buckets <= std::min(count, kMaxSendingBuckets);

  const int64_t start = s.clock.now();
  const int range = n > INT_MAX / 10 ? INT_MAX : 10 * n;
  for (int run = 1; run <= nbRuns; run++) {
    for (int i = 0; i < count; i++) flushRecord(ss.records, list[i])[kPriority] = s.rnd(range);
    initSeparator(s, list, count, ss.sep);
    separe(s, list, count, ss.sep, nbFlushes, s.cfg.modeEvalSeparator, stallPairs);
    if (s.stop.stopped() || s.stop.overdue() || separatorRunsOver(s, start, depth)) break;
  }
  if (ss.bestIsUninitialized == 1) return 0;
  if (&result != &ss.bestSep) copySeparator(ss.bestSep, result);
  return 1;
}

// ---------------------------------------------------------------- one run

int separe(FlushContext& s, const int* list, int count, Separator& sep, int nbFlushes, int mode, int stallPairs) {
  (void)list;  // read only by the checks of builds without NDEBUG
  SeparatorSearch& ss = s.ss;
  // A record changes bestEval (the fallback of a first flush that scored
  // nothing too), so a pair that leaves it as it was recorded nothing better.
  double pairStartEval = ss.bestEval;
  int quietPairs = 0;
  const int64_t flushWork = (count + 2 * static_cast<int64_t>(s.tables.nbEdgesInS)) * kFlushNanos;
  for (int i = 0; i < nbFlushes; i += 2) {
    // B holds all of S in list order: the seed is a vertex of least degree in S.
    const int seed = i == 0 ? leastDegreeSeed(s, sep.B, kInB) : -1;
    heapSetCompare(sep.C, compareCVerticesFlushBtoA);
    flushBtoA(s, sep.A, sep.B, sep.C, count, mode, seed);
    ss.flushesMade++;
    s.clock.charge(flushWork);
    RV_DEBUG_ONLY(verifyAfterFlush(s, sep, list, count));
    // Once a tree has been recorded, a run that reaches the time limit is not
    // finished: its tree would come too late to be kept. Reading the thread's
    // processor clock costs more than a flush pair of a small set, so those read
    // it every 16 pairs only (well under a millisecond apart).
    if (s.stop.treeExists() && (count >= 1024 || i % 32 == 30) && s.stop.pastTimeLimit()) s.stop.stop();
    // A hurried first tree's set that has taken its share of the time ends
    // with the best separation so far (one exists after the first flush).
    if (i + 1 == nbFlushes || s.stop.stopped() || s.stop.overdue()) break;

    heapSetCompare(sep.C, compareCVerticesFlushAtoB);
    flushAtoB(s, sep.A, sep.B, sep.C, mode);
    ss.flushesMade++;
    s.clock.charge(flushWork);
    RV_DEBUG_ONLY(verifyAfterFlush(s, sep, list, count));
    if (s.stop.stopped()) break;
    quietPairs = ss.bestEval == pairStartEval ? quietPairs + 1 : 0;
    pairStartEval = ss.bestEval;
    if ((stallPairs > 0 && quietPairs >= stallPairs) || s.stop.overdue()) break;
  }
  copySeparator(ss.bestSep, sep);
  return 1;
}

}  // namespace ranvik::detail
