// The nested dissection construction method: trees from METIS's orderings.
#pragma once

#include <cstdint>
#include <vector>

#include "construct/nested.h"
#include "construct/workspace.h"
#include "core/graph.h"
#include "core/utils.h"
#include "core/workclock.h"

namespace ranvik::detail {

// What a run of nested dissection reads and writes, built by its caller.
struct DissectionContext {
  const Graph& g;
  BuildWorkspace& work;      // the forest is linked in its nodes
  NestedWorkspace& nested;   // the orderings' tables
  Rng& rng;                  // the method's own random stream: the seeds of the orderings after the first
  WorkClock& clock;          // charged with the ordering; its stop flag ends one under way
  const int* vertexWeight;   // what each vertex stands for (see NestedOptions::weight), or null
  // Processor time of the child processes that computed the orderings, which
  // the thread's clock does not see: each run adds its own.
  int64_t& childMicros;
};

// Whether the method can run (the library was built with METIS).
bool dissectionAvailable();

// The forest of the call-th ordering of the whole graph, linked in the
// workspace's nodes; its first root, or null when the ordering could not be had
// (stopped, failed). Call 0 is METIS's default ordering (seed 0), the first
// tree of a large graph; later calls draw their seed from rng and vary the
// separators per bisection and the imbalance, and every other one puts the
// vertices of very high degree on top. parent is scratch of n entries.
Node* dissectionRun(DissectionContext& s, int call, std::vector<int>& parent);

}  // namespace ranvik::detail
