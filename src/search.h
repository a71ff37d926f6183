// The mutable state of one search: settings in force, workspace, heaps, per-vertex
// arrays, the best record and the counters. A test creates a fresh one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "components.h"
#include "flowcut.h"
#include "graph.h"
#include "improve.h"
#include "separator.h"
#include "settings.h"
#include "tree.h"
#include "utils.h"

struct Search {
  Settings cfg;  // a copy: the search itself adjusts a few of them (nbRunsSeparation, ...)
  const Graph& g;  // the separator search reorders the entries of its neighbour arrays
  Rng rng;
  std::FILE* out = stdout;            // summary and trace lines
  std::FILE* fileSolution = nullptr;  // where the solution goes when cfg.printSolution
  std::string last_name;              // name printed at the head of the summary line
  int64_t startTime = 0;              // processor clock at start
  int stopSearch = 0;

  // Decomposition workspace.
  std::vector<Node> theNodes;
  std::vector<Set> theSets;
  int nbAllocatedSets = 0;
  Node* bottomNode = nullptr;
  int lastRemovedVertex = -1;
  bool graphConnected = true;  // whether the whole graph is one component (n <= 1 counts as connected)

  SeparatorSearch ss;
  FlowCut flow;  // the flow engine's tables, sized on its first use
  // The flow engine gave up on a set on the current recursion path: the sets
  // below it go to the flush search only (set and restored by decompose).
  bool flowSkipped = false;
  ConnectionHeap con;
  Components comp;
  ImproveState imp;

  // Best record.
  int bestHeight = 0;
  std::vector<int> bestTree;
  int bestEvalMode = -1;
  // Greatest height among the other trees of the forest whose tallest tree is
  // being improved; 0 for a single tree.
  int forestRestHeight = 0;

  // Component sizes of the splits on the current recursion path, used as a stack.
  std::vector<int> splitSizes;
  size_t splitSizesTop = 0;

  // Separator-search runs per set in the current run of the separator method:
  // nbRunsSeparation, or fewer when a full run could not end within the time left.
  int runsPerSeparatorSearch = 1;

  int nbCallsDecompose = 0;
  int nbCallsDecomposeComponents = 0;
  int nbCallsEject = 0;
  int date = 0;

  // Called with every tree offered to updateBestDecomposition (tests use it).
  void (*recordHook)(void* ctx, Search& s, Node* root) = nullptr;
  void* recordHookCtx = nullptr;

  Search(const Graph& graph, const Settings& settings);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // The stop flag: raised by the signal handler or by the time tests.
  bool stopped() {
    if (stopSignal) stopSearch = 1;
    return stopSearch != 0;
  }
  int rnd(int k) { return rng.draw() % k; }
  // Whole seconds of processor time since startTime.
  int64_t elapsedSeconds() const { return (processorClock() - startTime) / 1000000; }
  // Raises the stop flag when the time limit is reached.
  void timeTest() {
    if (elapsedSeconds() >= cfg.time_limit) stopSearch = 1;
  }
};
