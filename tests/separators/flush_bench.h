// A fresh flush search on a graph and a subset S, for the tests of the flush
// search's modules, and the check of the separations it hands back.
#pragma once

#include <string>
#include <vector>

#include "fixtures.h"
#include "separators/engine_bed.h"
#include "separators/separator.h"

using namespace ranvik::detail;

inline Settings settings(int runs, int flushes) {
  Settings c;
  c.budget.seed = 1;
  c.separators.nbRunsSeparation = runs;
  c.separators.nbFlushes = flushes;
  return c;
}

// A graph, a fresh flush search on it and the subset S being split.
struct Bench : EngineBed {
  SeparatorSearch ss;
  FlushContext s;
  std::vector<int> list;    // S
  std::vector<int> marker;  // -1 for the vertices outside S

  Bench(int n, const EdgeList& edges, const Settings& cfg) : EngineBed(n, edges, cfg), s{env(), ss} {
    allocSeparation(ss, tables);
    newSeparator(ss.separator, g.n, ss);
    for (int v = 0; v < g.n; v++) flushRecord(ss.records, v)[kPriority] = v;
    std::vector<int> all(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) all[v] = v;
    useSubset(all);
  }

  int useSubset(const std::vector<int>& S) {
    list = S;
    marker.assign(static_cast<size_t>(g.n), -1);
    for (int v : S) marker[v] = 0;
    return initializeNbNeighbors(g, tables, list.data(), static_cast<int>(list.size()), marker.data());
  }
  int search(int depth = 0) {
    return searchSeparator(s, list.data(), static_cast<int>(list.size()), ss.separator, cfg.separators.nbRunsSeparation,
                           cfg.separators.nbFlushes, depth);
  }
  std::vector<int> nbr(int v) const {
    std::vector<int> r;
    for (const int* p = g.neighbors[v]; *p != -1; p++) r.push_back(*p);
    return r;
  }
};

// Side of each vertex in a result (only sizes and val count there): 0 A, 1 B, 2 C,
// -1 outside S. "" when A, B and C partition S, no edge joins A and B, and
// nbNInABCopy holds each separator vertex's neighbours in A and B.
inline std::string checkResult(const Bench& b, const Separator& r, std::vector<int>* sideOut = nullptr) {
  std::vector<int> side(static_cast<size_t>(b.g.n), -1);
  for (int v : b.list) side[v] = 3;
  const Heap* sets[3] = {&r.A, &r.B, &r.C};
  for (int h = 0; h < 3; h++)
    for (int i = 0; i < sets[h]->n; i++) {
      int v = sets[h]->val[i];
      if (v < 0 || v >= b.g.n || side[v] != 3) return "vertex " + std::to_string(v) + " outside S or repeated";
      side[v] = h;
    }
  for (int v : b.list)
    if (side[v] == 3) return "vertex " + std::to_string(v) + " of S in no set";
  for (int i = 0; i < r.A.n; i++)
    for (int u : b.nbr(r.A.val[i]))
      if (side[u] == 1) return "edge " + std::to_string(r.A.val[i]) + "-" + std::to_string(u) + " joins A and B";
  for (int i = 0; i < r.C.n; i++) {
    int v = r.C.val[i], k = 0;
    for (int u : b.nbr(v)) k += side[u] == 0 || side[u] == 1;
    if (b.tables.nbNInABCopy[v] != k) return "nbNInABCopy of separator vertex " + std::to_string(v) + " is wrong";
  }
  if (sideOut) *sideOut = side;
  return "";
}

// Random edges with repeats but without self-loops (the edge counts are exact then).
inline EdgeList loopFreeEdges(int n, int m, unsigned seed) {
  EdgeList e;
  for (auto [u, v] : randomEdges(n, m, seed))
    if (u != v) e.push_back({u, v});
  return e;
}
