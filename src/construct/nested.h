// Nested dissection orderings by METIS, and the elimination tree of an ordering.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/graph.h"

// True when the library was built with METIS. Without it every ordering request
// answers NestedStatus::unavailable; eliminationTree works either way.
bool nestedAvailable();

// METIS's options for one ordering; -1 leaves METIS's own default.
struct NestedOptions {
  int seed = -1;      // its random seed
  int nseps = -1;     // separators computed at each bisection, the smallest kept (default 1)
  int ufactor = -1;   // imbalance a bisection may have, in thousandths (default 200)
  int niter = -1;     // refinement passes per level (default 10)
  int ccorder = -1;   // 1: each connected component ordered on its own (default 0)
  int compress = -1;  // 1: vertices of identical neighbourhoods merged first (default 1)
  int pfactor = -1;   // > 0: vertices of degree above pfactor / 10 times the average ordered last (default 0)
  // Each vertex's weight by its id in g (at least 1), which the bisections
  // balance, or null for a weight of 1 each.
  const int* weight = nullptr;

  // METIS replaces the process's SIGTERM and SIGABRT handlers while it runs (a
  // SIGTERM taken then by any other thread crashes the process) and puts them
  // back as one-shot handlers. By default it therefore runs in a child process,
  // which leaves the caller's handlers, threads and output alone; the call then
  // costs a fork. In the caller's own thread (inChild false) the handlers are
  // restored exactly afterwards, but only a process whose other threads cannot
  // take SIGTERM meanwhile may do that.
  bool inChild = true;
  // Child process only: polled while METIS runs; non-zero ends the call (stopped).
  const std::atomic<int>* stop = nullptr;
};

enum class NestedStatus { ok, unavailable, failed, stopped };

struct NestedResult {
  NestedStatus status = NestedStatus::failed;
  std::string message;      // why, when not ok
  int64_t childMicros = 0;  // processor time of the child process, which the caller's thread clock does not see
};

// The per-vertex tables of the calls, sized to the graph on first use and kept
// between calls (a search keeps one).
struct NestedWorkspace {
  std::vector<int> index;  // per vertex: its index in the set or order at hand; -1 between calls
  std::vector<int> work;   // scratch: marks, ancestor links, depths

  void prepare(int n);
};

// Orders the vertices of g, all of them or those listed in subset (each once),
// by METIS's nested dissection of the subgraph they induce. order receives them
// first eliminated first: the last one is a root of the elimination tree.
// Self-loops and repeated neighbour entries are dropped before METIS sees them.
// On anything but ok, order is left empty.
NestedResult nestedOrder(NestedWorkspace& ws, const Graph& g, const std::vector<int>* subset,
                         const NestedOptions& opt, std::vector<int>& order);

// The elimination tree of an ordering (distinct vertices of g, first eliminated
// first) on the subgraph its vertices induce, in near-linear time: parent[v] for
// each vertex v of order gets its parent's vertex + 1, 0 for a root; the other
// entries of parent (g.n of them) are left as they are. Returns the height, 0 for
// an empty order. It is never higher than the tree the ordering's own nested
// dissection describes (each separator a chain above the parts it splits).
int eliminationTree(NestedWorkspace& ws, const Graph& g, const std::vector<int>& order, std::vector<int>& parent);
