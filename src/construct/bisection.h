// Multilevel vertex separators of a weighted graph: coarsening by matchings, an
// edge bisection of the coarsest graph refined on every level back up, and its
// boundary as the separator, refined by moves of separator vertices.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/utils.h"

namespace ranvik::detail {

// A graph in compressed rows: v's neighbours are adj[start[v] .. start[v + 1]),
// each edge in the lists of both ends with the same weight (at least 1), no
// self-loop, no repeat; every vertex weight at least 1.
struct WeightedGraph {
  int n = 0;
  std::vector<int> start;  // n + 1 offsets
  std::vector<int> adj;
  std::vector<int> edgeWeight;
  std::vector<int> weight;
  int64_t totalWeight = 0;
};

struct SeparatorOptions {
  int imbalance = 200;  // each side at most (1 + imbalance / 1000) / 2 of the total weight
  int passes = 10;      // refinement passes at most per level
  int tries = 1;        // separators computed from fresh matchings, the lightest kept
  // Polled between levels: non-zero abandons the call (side is then any split).
  const std::atomic<int>* stop = nullptr;
};

// The coarser graphs and the tables of the bisections, grown on demand and kept
// from one call to the next.
struct SeparatorScratch {
  struct Level {
    WeightedGraph g;
    std::vector<int> map;  // per vertex of the finer level: its vertex in g
  };
  std::vector<Level> levels;
  std::vector<int> match, order, slot, queue, moved;
  std::vector<int64_t> key;
  std::vector<int> heapOf[2], posIn[2];
  std::vector<int64_t> toward[2];  // per separator vertex: weight of its neighbours on each side
  std::vector<uint8_t> sides[2], locked;
};

// Splits the vertices of g (connected, at least 2 vertices) into side 0, side 1
// and the separator (side 2), no edge joining side 0 to side 1: side[v] for
// every vertex. The separator is light and the sides balanced as far as the
// refinement finds. Returns the separator's weight.
int64_t findSeparator(const WeightedGraph& g, const SeparatorOptions& o, Rng& rng, SeparatorScratch& s,
                      std::vector<uint8_t>& side);

}  // namespace ranvik::detail
