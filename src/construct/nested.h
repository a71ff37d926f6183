// Nested dissection orderings, by METIS or by the library's own multilevel
// separators, and the elimination tree of an ordering.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "construct/bisection.h"
#include "core/graph.h"

namespace ranvik::detail {

// True when the library was built with METIS. Without it every request of
// METIS's ordering answers NestedStatus::unavailable; the multilevel engine and
// eliminationTree work either way.
bool nestedAvailable();

// Who computes the ordering. METIS (the default) runs in a child process or,
// with care, in the caller's thread (see inChild). The multilevel engine is the
// library's own (construct/bisection): it runs in the caller's thread, forks no
// process and touches no signal handler nor any other state of the process, so
// that any number of threads may call it at once; its trees are higher than
// METIS's on the road networks (bench/results/LOG.md).
enum class NestedEngine { metis, multilevel };

// The options of one ordering; -1 leaves the engine's default.
struct NestedOptions {
  NestedEngine engine = NestedEngine::metis;
  int seed = -1;      // its random seed
  int nseps = -1;     // separators computed at each bisection, the smallest kept (default 1)
  int ufactor = -1;   // imbalance a bisection may have, in thousandths (default 200)
  int niter = -1;     // refinement passes per level (default 10)
  int ccorder = -1;   // METIS: 1, each connected component ordered on its own (default 0; the multilevel engine always does)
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
  // The multilevel engine ignores it.
  bool inChild = true;
  // Polled while the ordering is computed (by METIS: in the child process only);
  // non-zero ends the call (stopped).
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
  // The multilevel engine's tables: the set's graph, the graph of its merged
  // twins, the part being split, and their per-vertex lists.
  WeightedGraph graph, merged, part;
  std::vector<int> local, component, members, groupStart, positions, queue;
  std::vector<uint8_t> side;
  SeparatorScratch separators;

  void prepare(int n);
};

// Orders the vertices of g, all of them or those listed in subset (each once),
// by nested dissection of the subgraph they induce: each connected part is split
// by a light vertex separator into two of about equal weight, ordered the same
// way, and the separator follows them. order receives them
// first eliminated first: the last one is a root of the elimination tree.
// Self-loops and repeated neighbour entries are dropped first: the ordering
// depends on the seed and the set, not on the order of g's neighbour arrays.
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

}  // namespace ranvik::detail
