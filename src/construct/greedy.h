// The greedy construction method: repeatedly take out a vertex with the most remaining connections.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "construct/connections.h"
#include "construct/workspace.h"
#include "core/graph.h"
#include "core/stoptest.h"
#include "core/utils.h"
#include "core/workclock.h"

namespace ranvik::detail {

// What a run of the greedy method reads and writes, built by its caller for
// the run.
struct GreedyContext {
  const Graph& g;
  int maxDepth;  // a run deeper than this fails (LimitSettings::maxDepthGreedy)
  BuildWorkspace& work;
  ConnectionHeap& con;  // the connection counts of the vertices still to be placed
  Rng& rng;             // the method's own random stream
  WorkClock& clock;     // charged with the levels made
  StopTest stop;
  int& calls;           // levels made (the summary's calls)
  int& componentCalls;  // splits into components
  std::FILE* trace;     // trace lines, or null for none
  // The clock's reading at which the run fails, kNoEnd for never.
  int64_t runEnd = kNoEnd;
  // The vertex taken out last: the component check of the next level starts there.
  int lastRemovedVertex = -1;
};

// The greedy tree of the vertices left in the connection heap, below depth
// levels; null once it passes the depth limit or bound, or at the run's end.
Node* greedyDecompose(GreedyContext& s, int depth, int bound, int fresh);
Node* greedyDecomposeComponents(GreedyContext& s, int k, int depth, int bound);
// A run of the greedy method on the whole graph (all: its vertices in order),
// its connection counts set up afresh (their ties shuffled from rng).
Node* greedyRun(GreedyContext& s, int bound, std::vector<int>& all);

}  // namespace ranvik::detail
