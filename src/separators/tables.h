// The tables that the two separator engines share, and what both read from the
// search they work for.
#pragma once

#include <cstdint>
#include <vector>

#include "core/config.h"
#include "core/graph.h"
#include "core/stoptest.h"
#include "core/utils.h"
#include "core/workclock.h"

namespace ranvik::detail {

// Entries of a vertex record of the record store (and of a bucket head).
constexpr int kRecordFields = 8;
// Most buckets the flush search's sending side may use: (largest degree in S + 1) squared.
constexpr int kMaxSendingBuckets = 4096;

// The per-vertex tables of the separator engines, made once per graph by the
// search that owns them and handed to both the flush search and the flow
// engine. The two never work at the same time, and each sets up for every set
// the entries of the working tables it reads, so what one leaves there is never
// read by the other.
struct SeparatorTables {
  int n = 0;  // vertices of the graph the tables were made for

  // The set S being split, prepared by initializeNbNeighbors: each vertex's
  // neighbours in S (at the front of its neighbour array) and the edges inside S.
  std::vector<int> nbNeighborsInS;
  int nbEdgesInS = 0;
  // Written with every separation an engine finds: for each of its separator
  // vertices, its neighbours in A and B.
  std::vector<int> nbNInABCopy;

  // The working tables.
  // kRecordFields entries per vertex, then per bucket head, from a cache line
  // boundary on: the flush search's vertex records (see FlushField); the flow
  // engine's per-state tables and its numberings of S.
  std::vector<int> recordStore;
  int* records = nullptr;
  // 3n + 1 entries, made at the first use of either engine: the values of the
  // flush search's working record (its three heaps); the flow engine's cut lists.
  std::vector<int> valueStore;
  // One entry per vertex each: the flush search's vertices to throw and its
  // counts in the receiving side; the flow engine's distances from its first
  // source and its first target.
  std::vector<int> scratchA;
  std::vector<int> scratchB;
};

// Makes the tables for a graph of n vertices (valueStore at its first use).
void allocSeparatorTables(SeparatorTables& t, int n);
// Makes valueStore unless made already (it is made once: the flush search's
// working record lies on it).
void ensureValueStore(SeparatorTables& t);

// Prepares S = list[0 .. count-1]: moves each vertex's neighbours in S (those with
// marker != -1) to the front of its neighbour array, counts them, and returns the
// number of edges inside S.
int initializeNbNeighbors(const Graph& g, SeparatorTables& t, const int* list, int count, const int* marker);

// What a separator engine reads from the search it works for, built by its
// caller: the graph (whose neighbour arrays initializeNbNeighbors reorders), the
// settings of the separators and of the flow engine, the generator, the clock it
// charges its work to, the stop tests and the shared tables.
struct SeparatorEnv {
  const Graph& g;
  const SeparatorSettings& cfg;
  const FlowSettings& flowCfg;
  Rng& rng;
  WorkClock& clock;
  StopTest stop;
  SeparatorTables& tables;
  // Percent chance that a flush step takes its vertex from the sending side
  // although the separator is not empty: -per_choice_AB, or its default by the
  // graph's size.
  int forceChoicePercent = 0;
  // The vertices' weights (at least 1 each), or null when each weighs 1: the
  // sides of a separation are balanced by weight, its separator counted in
  // vertices. On a pendant-tree reduced graph a core vertex weighs its forest
  // too, so that the sides weigh what they hold in the whole graph.
  const int* weight = nullptr;
  // A flow pair gives up at a quarter of its cap while its cuts stay unbalanced
  // (the ablation switch -flow_full_cap clears it).
  bool flowEarlyGiveUp = true;

  int rnd(int k) const { return rng.draw() % k; }
};

// The weight of S = list[0 .. count-1]: count when the vertices are not weighed.
int setWeight(const SeparatorEnv& s, const int* list, int count);

// The time rules of both engines between two runs (flush-search runs, flow
// pairs) of a search that started at start on the clock, at recursion depth
// depth: true when the search should make no more runs. Its budget,
// -max_time_sep / (depth + 1) whole seconds, has passed (compared as unsigned
// values: a negative budget never ends it early); or, once a tree has been
// recorded, the time limit has passed: a run finished then would come too
// late to be kept, and the stop flag is raised.
bool separatorRunsOver(SeparatorEnv& s, int64_t start, int depth);

}  // namespace ranvik::detail
