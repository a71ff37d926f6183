// The tables that the two separator engines share.
#include "separators/tables.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

namespace ranvik::detail {

void allocSeparatorTables(SeparatorTables& t, int n) {
  const size_t size = static_cast<size_t>(n > 0 ? n : 0);
  t.n = n > 0 ? n : 0;
  t.nbNeighborsInS.assign(size, 0);
  t.nbEdgesInS = 0;
  t.nbNInABCopy.assign(size, 0);
  t.scratchA.assign(size, 0);
  t.scratchB.assign(size, 0);
  // One record per vertex and per bucket head, from a cache line boundary on so
  // that no record straddles two lines.
  constexpr size_t kLine = 64 / sizeof(int);
  const size_t records = size + static_cast<size_t>(kMaxSendingBuckets);
  t.recordStore.assign(records * kRecordFields + kLine, 0);
  void* first = t.recordStore.data();
  size_t room = t.recordStore.size() * sizeof(int);
  t.records = static_cast<int*>(std::align(64, records * kRecordFields * sizeof(int), first, room));
}

void ensureValueStore(SeparatorTables& t) {
  const size_t size = static_cast<size_t>(t.n);
  if (!t.valueStore.empty()) return;
  // The places of the working record (three per vertex) fit in an int.
  RV_ASSERT(size <= static_cast<size_t>(INT_MAX / 3));
  t.valueStore.assign(3 * size + 1, 0);
}

int initializeNbNeighbors(const Graph& g, SeparatorTables& t, const int* list, int count, const int* marker) {
  int* nbS = t.nbNeighborsInS.data();
  int64_t sum = 0;
  for (int idx = 0; idx < count; idx++) {
    const int v = list[idx];
    int* nb = g.neighbors[v];
    // Positions i .. p-1 hold only vertices outside S, so the exchanges keep the
    // neighbours in S in their relative order.
    int i = 0;
    for (int p = 0; nb[p] != -1; p++) {
      const int u = nb[p];
      if (marker[u] == -1) continue;
      if (p != i) {
        nb[p] = nb[i];
        nb[i] = u;
      }
      i++;
    }
    nbS[v] = i;
    sum += i;
  }
  t.nbEdgesInS = static_cast<int>(sum / 2);
  return t.nbEdgesInS;
}

int setWeight(const SeparatorEnv& s, const int* list, int count) {
  if (s.weight == nullptr) return count;
  int64_t total = 0;
  for (int i = 0; i < count; i++) total += s.weight[list[i]];
  return static_cast<int>(std::min<int64_t>(total, INT_MAX));
}

bool separatorRunsOver(SeparatorEnv& s, int64_t start, int depth) {
  const uint64_t elapsed = static_cast<uint64_t>(s.clock.now() - start) / 1000000;
  const int budget = s.cfg.maxTimeSeparation / (depth + 1);
  if (elapsed > static_cast<uint64_t>(static_cast<int64_t>(budget))) return true;
  if (s.stop.treeExists() && s.stop.pastTimeLimit()) {
    s.stop.stop();
    return true;
  }
  return false;
}

}  // namespace ranvik::detail
