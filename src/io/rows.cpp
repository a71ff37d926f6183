// Edges read as pairs or as rows of neighbours, laid out for the graph record.
#include "io/rows.h"

#include <algorithm>
#include <utility>

#include "core/lists.h"
#include "io/textscan.h"

namespace ranvik::detail {

namespace rows {

// Turns edges, held as a flat list of vertex pairs or as rows of neighbours, into the linked cells
// that newGraph takes. layOut and toGraph place the entries by counting: entries per vertex,
// running sums as row starts, then each row filled from its end. Rows from layOut can pass through
// keepNeighboursOnce before rowsToGraph, while toGraph goes from pairs straight to cells.
void tooManyEdges(const std::string& source, long line) {
  textscan::fail(source, line, "too many edges (at most " + std::to_string(kMaxEntries / 2) + ")");
}

// With 10 edges stated and 12 bytes of text, stated is 20 and fits is 8, so 8 entries are
// reserved. A count of zero or less reserves nothing.
size_t reservedEntries(long long statedEdges, uint64_t sizeBound) {
  constexpr uint64_t kUnknownSizeStart = uint64_t(1) << 22;
  const uint64_t fits = sizeBound > 0 ? sizeBound / 2 + 2 : kUnknownSizeStart;
  // Doubled as unsigned 64-bit, where twice the largest long long still fits.
  const uint64_t stated = statedEdges > 0 ? 2 * static_cast<uint64_t>(statedEdges) : 0;
  return static_cast<size_t>(std::min({stated, fits, static_cast<uint64_t>(kMaxEntries)}));
}

// The rows handed to newGraph as list cells in row order, which it then reads
// in sequence (cells linked in input order are read in random order: that walk
// took most of the .gr reader's time).
Graph rowsToGraph(int n, int m, Rows rows, bool withSets, int maxMemory) {
  std::vector<int> heads(static_cast<size_t>(n), -1);
  LNodePool pool;
  pool.cells.resize(rows.adjacent.size());
  for (int v = 0; v < n; v++) {
    // An empty row keeps head -1; its start is the index of a cell that is not its own.
    if (rows.size[v] == 0) continue;
    const size_t b = rows.start[v], e = b + static_cast<size_t>(rows.size[v]);
    heads[v] = static_cast<int>(b);
    for (size_t k = b; k < e; k++)
      pool.cells[k] = LNode{rows.adjacent[k], 1, k + 1 < e ? static_cast<int>(k + 1) : -1};
  }
  // Assigning a new vector gives the memory back before newGraph runs, which clear() would not.
  rows.adjacent = std::vector<int>();
  rows.start = std::vector<size_t>();
  return newGraph(n, m, heads, pool, rows.size, withSets, maxMemory);
}

// seenBy[u] holds the last row that listed u, so nothing is reset between rows. A row 5, 2, 5
// becomes 5, 2 with size 2; the starts stay, leaving a gap that rowsToGraph does not link.
long long keepNeighboursOnce(Rows& rows) {
  const size_t n = rows.size.size();
  std::vector<int> seenBy(n, -1);
  long long kept = 0;
  for (size_t v = 0; v < n; v++) {
    const size_t b = rows.start[v], e = b + static_cast<size_t>(rows.size[v]);
    size_t w = b;
    for (size_t k = b; k < e; k++) {
      const int u = rows.adjacent[k];
      if (seenBy[u] == static_cast<int>(v)) continue;
      seenBy[u] = static_cast<int>(v);
      // w never passes k, so no unread entry is overwritten.
      rows.adjacent[w++] = u;
    }
    rows.size[v] = static_cast<int>(w - b);
    kept += rows.size[v];
  }
  return kept;
}

Rows EdgePairs::layOut(int n) {
  const size_t N = static_cast<size_t>(n);
  std::vector<int> count(N, 0);
  for (int v : ends_) count[v]++;
  Rows rows;
  rows.start.assign(N + 1, 0);
  for (size_t v = 0; v < N; v++) rows.start[v + 1] = rows.start[v] + static_cast<size_t>(count[v]);
  rows.adjacent.resize(ends_.size());
  for (size_t k = 0; k < ends_.size(); k += 2) {
    const int a = ends_[k], b = ends_[k + 1];
    // For pairs (0,1), (0,2), row 0 gets 1 in its second slot, then 2 in its first.
    rows.adjacent[rows.start[b] + static_cast<size_t>(--count[b])] = a;
    rows.adjacent[rows.start[a] + static_cast<size_t>(--count[a])] = b;
  }
  ends_ = std::vector<int>();
  // The filling brought every count down to zero, so the sizes are taken again from the starts.
  for (size_t v = 0; v < N; v++) count[v] = static_cast<int>(rows.start[v + 1] - rows.start[v]);
  rows.size = std::move(count);
  return rows;
}

Graph EdgePairs::toGraph(int n, int m, bool withSets, int maxMemory) {
  const size_t N = static_cast<size_t>(n);
  std::vector<int> count(N, 0);
  for (int v : ends_) count[v]++;
  std::vector<size_t> start(N + 1, 0);
  for (size_t v = 0; v < N; v++) start[v + 1] = start[v] + static_cast<size_t>(count[v]);
  // The cells of each row in sequence, filled from the row's end.
  LNodePool pool;
  pool.cells.resize(ends_.size());
  auto put = [&](int v, int u) {
    const size_t k = start[v] + static_cast<size_t>(--count[v]);
    pool.cells[k] = LNode{u, 1, k + 1 < start[v + 1] ? static_cast<int>(k + 1) : -1};
  };
  for (size_t k = 0; k < ends_.size(); k += 2) {
    put(ends_[k + 1], ends_[k]);
    put(ends_[k], ends_[k + 1]);
  }
  ends_ = std::vector<int>();
  std::vector<int> heads(N, -1);
  for (size_t v = 0; v < N; v++) {
    count[v] = static_cast<int>(start[v + 1] - start[v]);
    if (count[v] > 0) heads[v] = static_cast<int>(start[v]);
  }
  start = std::vector<size_t>();
  return newGraph(n, m, heads, pool, count, withSets, maxMemory);
}

}  // namespace rows

}  // namespace ranvik::detail
