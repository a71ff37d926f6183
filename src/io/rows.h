// Edges read as pairs or as rows of neighbours, laid out for the graph record.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/graph.h"

namespace ranvik::detail {

namespace rows {

// The most neighbour entries a graph may have: list cells are numbered by int.
constexpr size_t kMaxEntries = INT_MAX - 1;

[[noreturn]] void tooManyEdges(const std::string& source, long line);

// Entries to reserve for a stated count of edges: a stated count is only a
// hint, so never more than a text of sizeBound bytes can hold (a pair takes at
// least four characters), nor, when the size is not known (0), more than a
// modest start; the tables grow past it as the edges come.
size_t reservedEntries(long long statedEdges, uint64_t sizeBound);

// Rows of neighbours laid end to end: row v is adjacent[start[v] .. start[v] + size[v]).
struct Rows {
  std::vector<size_t> start;
  std::vector<int> size;
  std::vector<int> adjacent;
};

// The graph of the rows, whose m is the one given.
Graph rowsToGraph(int n, int m, Rows rows, bool withSets, int maxMemory);

// Keeps each neighbour once in every row; returns the entries kept.
long long keepNeighboursOnce(Rows& rows);

// The edges read as pairs of 0-based vertices, then laid out as rows.
class EdgePairs {
 public:
  EdgePairs(long long statedEdges, uint64_t sizeBound) { ends_.reserve(reservedEntries(statedEdges, sizeBound)); }

  void add(int a, int b, const std::string& source, long line) {
    if (ends_.size() + 2 > kMaxEntries) tooManyEdges(source, line);
    ends_.push_back(a);
    ends_.push_back(b);
  }
  std::vector<int>& ends() { return ends_; }

  // Each vertex's neighbours (all below n) in the reverse order of the pairs,
  // as the .gr reader's lists hold them (a loop v v puts v twice in v's row).
  // The pairs are let go.
  Rows layOut(int n);
  // The graph of the pairs, its lists as layOut makes them (without the rows
  // in between), whose m is the one given. The pairs are let go.
  Graph toGraph(int n, int m, bool withSets, int maxMemory);

 private:
  std::vector<int> ends_;  // the two ends of every pair
};

}  // namespace rows

}  // namespace ranvik::detail
