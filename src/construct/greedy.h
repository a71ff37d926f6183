// The greedy construction method: repeatedly take out a vertex with the most remaining connections.
#pragma once

#include <vector>

#include "run/search.h"

namespace ranvik::detail {

// The greedy tree of the vertices left in the connection heap, below depth
// levels; null once it passes the depth limit or bound, or at the run's end.
Node* greedyDecompose(Search& s, int depth, int bound, int fresh);
Node* greedyDecomposeComponents(Search& s, int k, int depth, int bound);
// A run of the greedy method on the whole graph (all: its vertices in order).
Node* greedyRun(Search& s, int bound, std::vector<int>& all);

}  // namespace ranvik::detail
