// The graph record, the adjacency test and the connection heap of the greedy method.
#pragma once

#include <cstdint>
#include <vector>

#include "heap.h"
#include "lists.h"
#include "sets.h"

struct Rng;

struct Graph {
  int n = 0;
  int m = 0;                      // edge count stated in the header
  std::vector<int*> neighbors;    // per vertex: degree entries then -1
  std::vector<int> degree;        // neighbour entries per vertex (repeats counted)
  std::vector<Set> adjSets;       // per vertex adjacency set, or all null
  std::vector<int> nbrStore;      // storage behind neighbors
  std::vector<uint32_t> setStore; // storage behind adjSets

  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  Graph(Graph&&) = default;
  Graph& operator=(Graph&&) = default;
};

// Megabytes that n adjacency sets of n bits take.
int64_t adjacencySetsMegabytes(int n);

// Builds the record from the per-vertex lists (heads[v] is the first cell index of
// v's list, -1 for none) and counts. With withSets, adjacency sets are built when
// they take at most maxMemory megabytes.
Graph newGraph(int n, int m, const std::vector<int>& heads, const LNodePool& pool,
               const std::vector<int>& count, bool withSets, int maxMemory);

// The graph of another search of the same run: its own copy of the neighbour
// arrays, which the separator search reorders, and g's adjacency sets shared
// read-only (it must not outlive g).
Graph searchCopy(const Graph& g);

// 1 if u is a neighbour of v, else 0.
int areNeighbours(int u, int v, const Graph& g);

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
