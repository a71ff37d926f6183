// The run: several searches on threads of their own, one shared best record; its
// report holds the best tree (the program prints and writes it: cli/summary).
#pragma once

#include <cstdint>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/graph.h"
#include "core/config.h"
#include "run/search.h"

namespace ranvik::detail {

// What a run reads and writes beside its settings while it runs.
struct RunOutputs {
  std::FILE* trace = nullptr;     // trace lines, or null for none
  std::FILE* progress = nullptr;  // a line for every lower tree, or null
  // Processor time spent before the searches start (reading the graph): every
  // search counts it against its time limit.
  int64_t spentTicks = 0;
  int64_t wallStart = 0;  // wall clock at the start of the program, for progress lines and the wall limit
  // The stop flag of the run (the program's signal flag, a caller's cancel), or
  // null for none: non-zero ends every search at its next test.
  const std::atomic<int>* stop = nullptr;
  // Where the run's messages go (running out of memory, threads that could not
  // start); null for none.
  std::FILE* err = stderr;
  // Called with every lower height found (see BestRecord::setListener).
  std::function<void(int height, int lowerBound)> listener;
  // A valid tree of the graph to start from (parent vertex + 1, 0 for a root)
  // and its height, or null.
  const std::vector<int>* initialTree = nullptr;
  int initialHeight = 0;
};

struct RunReport {
  int searches = 0;  // searches run
  int height = 0;    // the best height; n + 1 when no tree was found
  int evalMode = -1;
  std::vector<int> parent;  // the best tree: parent vertex + 1, 0 for a root
  RunCounts counts;         // summed over the searches; hdec the lowest
  std::vector<int> builtParent;  // the lowest built tree (of hdec), as parent
  int nbCallsDecompose = 0;
  int nbCallsDecomposeComponents = 0;
  int nbCallsEject = 0;
  // Searches that stopped because memory ran out (their trees are kept), and
  // whether memory ran out at all (reported on standard error).
  int searchesOutOfMemory = 0;
  bool outOfMemory = false;
};

// Processor cores this process may run on (at least 1).
int availableCores();
// The searches a run starts: -threads, 0 meaning availableCores(), but never more
// than the run budget (a search with no run to make would only take memory).
int searchCount(const Settings& cfg);
// The seed of search i: -s itself for search 0, so that one search is the run of
// a single thread, and a mix of -s and i for the others.
uint64_t searchSeed(uint64_t seed, int index);
// The run budget of search i: -runs split evenly among count searches. A fixed
// share, not a shared counter, so that with the same seed and count every search
// makes the same runs whatever the timing of the threads.
int searchRunBudget(int runs, int index, int count);

// Runs the searches on g, each on a thread of its own with its own Search and,
// after the first, its own copy of the neighbour arrays, and reports the best
// tree once all have stopped (at their limits or at the stop signal); it prints
// and writes nothing of the result (the program does: cli/summary). A search
// whose thread cannot start is left out (said on io.err); one that runs out of
// memory stops, its trees kept. Without a tree, on the stop signal or once
// memory ran out, the result is a depth-first-search forest. g's neighbour
// arrays are reordered. With cfg.budget.wall_limit above 0 the run also stops
// once the wall clock is that many seconds past io.wallStart, as at the stop
// signal (see WallWatch in runner.cpp).
RunReport runSearches(const Graph& g, const Settings& cfg, const RunOutputs& io);

}  // namespace ranvik::detail
