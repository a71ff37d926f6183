// The connection counts of the greedy method: the vertices still to be placed, by their connections.
#pragma once

#include <vector>

#include "core/graph.h"
#include "core/heap.h"
#include "core/utils.h"

namespace ranvik::detail {

// Connection counts of the vertices still to be placed by the greedy method.
struct ConnectionHeap {
  Heap conHeap;
  std::vector<int> nbN4Con;
  int maxNbN4Con = -1;
  int nbMax4Con = 0;
  int nbUnconnectedVertices = 0;
};

int hasMoreConnections(const void* ctx, int u, int v);
void allocConnectionsHeap(ConnectionHeap& ch, const Graph& g);
void initConHeap(ConnectionHeap& ch, const Graph& g, Rng& rng);
int rebuildConHeap(ConnectionHeap& ch);
void updateNbMaxConInHeap(ConnectionHeap& ch);
void exploreCountMax(ConnectionHeap& ch, int i, const int* elements, int count);
int updateHeapNbNAfterRemoval(ConnectionHeap& ch, int u, const Graph& g);
int vertexWithManyConnections(ConnectionHeap& ch, Rng& rng);

}  // namespace ranvik::detail
