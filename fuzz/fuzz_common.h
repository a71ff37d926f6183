// Helpers shared by the fuzz targets: the header's vertex count, invariant checks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/graph.h"
#include "core/text.h"

namespace fuzzing {

// Ends the run with a message; libFuzzer keeps the input that led here.
[[noreturn]] inline void failure(const char* what) {
  std::fprintf(stderr, "fuzz failure: %s\n", what);
  std::abort();
}

// The vertex count the header declares, read the way the reader reads it
// (blank-separated tokens, lines starting with 'c' skipped); -1 when there is
// none or it is not a plain number. Values past 10^12 are clamped there.
inline long long declaredVertexCount(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  size_t p = 0;
  bool lineStart = true;
  for (int k = 0; k < 3; k++) {
    for (;;) {
      while (p < text.size() && blank(text[p])) lineStart = text[p++] == '\n' || lineStart;
      if (p >= text.size()) return -1;
      if (lineStart && text[p] == 'c') {
        while (p < text.size() && text[p] != '\n') p++;
        continue;
      }
      break;
    }
    lineStart = false;
    size_t b = p;
    while (p < text.size() && !blank(text[p])) p++;
    if (k < 2) continue;
    long long v = 0;
    using ranvik::detail::Number;
    if (ranvik::detail::parseDecimal(text.data() + b, text.data() + p, 1000000000000LL - 1, v) == Number::notInteger)
      return -1;
    return v;
  }
  return -1;
}

// The reader's promises about a graph it returns: every neighbour entry in
// range and in the adjacency test, lists closed by -1, an even entry count.
inline void checkGraphInvariants(const ranvik::detail::Graph& g) {
  if (g.n < 0 || static_cast<int>(g.neighbors.size()) != g.n || static_cast<int>(g.degree.size()) != g.n)
    failure("table sizes differ from n");
  long long entries = 0;
  for (int v = 0; v < g.n; v++) {
    const int* nb = g.neighbors[v];
    if (g.degree[v] < 0) failure("negative degree");
    for (int i = 0; i < g.degree[v]; i++) {
      const int u = nb[i];
      if (u < 0 || u >= g.n) failure("neighbour out of range");
      if (!areNeighbours(u, v, g) || !areNeighbours(v, u, g)) failure("listed neighbour fails the adjacency test");
    }
    if (nb[g.degree[v]] != -1) failure("neighbour list not closed by -1");
    entries += g.degree[v];
  }
  if (entries % 2 != 0) failure("odd number of neighbour entries");
}

}  // namespace fuzzing
