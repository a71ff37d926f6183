// The mutable state of one search: settings in force, workspace, heaps, per-vertex
// arrays, its own best record and the counters. A test creates a fresh one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "improve/anneal.h"
#include "exact/bottomup.h"
#include "core/components.h"
#include "exact/exact.h"
#include "separators/flowcut.h"
#include "construct/connections.h"
#include "construct/decompose.h"
#include "construct/dissection.h"
#include "construct/greedy.h"
#include "construct/nested.h"
#include "construct/workspace.h"
#include "core/config.h"
#include "core/graph.h"
#include "core/stoptest.h"
#include "improve/improve.h"
#include "improve/resolve.h"
#include "separators/separator.h"
#include "core/tree.h"
#include "core/utils.h"
#include "core/workclock.h"

namespace ranvik::detail {

class BestRecord;

// What one call of testDecompose did, for the summary line.
struct RunCounts {
  int runsMade = 0;
  int successfulRuns = 0;
  int64_t decompositionTicks = 0;
  int64_t improvementTicks = 0;
  int hdec = 0;  // the lowest height a construction method built
  int lowerBound = 0;  // the greatest lower bound of the tree depth proven
};

// The random streams of a search's engines, each derived from the search's
// seed: an engine that draws more numbers leaves the others' draws as they
// were. The flush search and the flow engine draw from the separator method's;
// the exact engines and the improvement draw none.
struct RandomStreams {
  Rng greedy;
  Rng separators;
  Rng nested;  // the seeds of nested dissection's later orderings
  Rng anneal;

  void seed(uint64_t seed);
};

struct Search {
  const Settings cfg;  // as the user gave them; what a run changes is in the fields below
  int forceChoicePercent = 0;  // -per_choice_AB, or its default by the graph's size
  const Graph& g;  // the separator search reorders the entries of its neighbour arrays
  RandomStreams streams;
  std::FILE* trace = nullptr;  // trace lines, or null for none
  // Processor clock of the search's thread at its start, less the time spent
  // before it (reading the graph), which counts against the time limit too.
  int64_t startTime = 0;
  int stopSearch = 0;
  // What the engines' shares, slices and deadlines are read on: the thread's
  // processor clock, or under a run budget the work charged (WorkClock).
  WorkClock clock;

  // The construction methods' shared workspace (nodes, level sets, components).
  BuildWorkspace work;

  // The tables the two separator engines share (this search hands them to
  // both), the flush search's workspace and the flow engine's own tables,
  // sized on its first use. The flow engine also gets work.comp's queue for
  // the length of each call (see FlowContext).
  SeparatorTables sepTables;
  SeparatorSearch ss;
  FlowCut flow;
  ConnectionHeap con;      // the greedy method's connection counts
  NestedWorkspace nested;  // the nested dissection method's tables
  int64_t childMicros = 0;  // processor time of the nested dissection method's child processes
  ImproveState imp;
  // Exact solvers: one for the whole graph (its memo kept from call to call), one
  // for the subtrees re-solved by the improvement step; memory taken at first load.
  ExactSolver exactWhole{256LL << 20};
  ExactSolver exactPart{4LL << 20};
  // The bottom-up decision of the whole graph, which proves its lower bounds.
  BottomUpDepth bottomUp{256LL << 20};
  ResolveState resolve;
  // The annealing of elimination orders on small graphs (tables sized at its first turn).
  OrderAnnealing anneal;

  // Own best record: the runs of this search are bounded by its own trees only.
  int bestHeight = 0;
  std::vector<int> bestTree;
  int bestEvalMode = -1;
  BestRecord* shared = nullptr;  // the record of all searches of the run, or null
  bool boundsShared = true;      // its lower bounds hold for the graph of the record
  // A tree to start from (parent vertex + 1, 0 for a root) and its height, or null.
  const std::vector<int>* initialTree = nullptr;
  int initialHeight = 0;
  int searchIndex = 0;           // this search's index among them
  // What each vertex of g stands for in the caller's graph (see SeparatorEnv::weight), or null.
  const int* vertexWeight = nullptr;
  // The lowest tree a construction method built (a run, the exact search, the
  // annealing), before any improvement: its height (n + 1 for none) and parents
  // in the format of bestTree.
  int builtHeight = 0;
  std::vector<int> builtTree;
  // Greatest height among the other trees of the forest whose tallest tree is
  // being improved; 0 for a single tree.
  int forestRestHeight = 0;

  // The separator method's state from run to run and within a run.
  SeparatorMethodState separatorState;
  // Under a run budget: the clock's reading at which the runs left are predicted
  // to end, at the mean work of the runs made so far (set by the run loop before
  // the engines' turns and the subtree re-solve; see horizonEnd).
  int64_t budgetEnd = kNoEnd;

  int nbCallsDecompose = 0;
  int nbCallsDecomposeComponents = 0;
  int nbCallsEject = 0;
  RunCounts counts;  // set by testDecompose

  Search(const Graph& graph, const Settings& settings);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // The stop flag: raised by the signal handler or by the time tests.
  bool stopped() {
    if (clock.stopRequested()) stopSearch = 1;
    return stopSearch != 0;
  }
  // Whole seconds of processor time since startTime.
  int64_t elapsedSeconds() const { return (processorClock() - startTime) / 1000000; }
  // Whether the processor time since startTime has reached the time limit (for a
  // whole limit the same as elapsedSeconds() >= limit).
  bool pastTimeLimit() const { return processorClock() - startTime >= limitMicros(cfg.budget.time_limit); }
  // The clock's reading at the start of the search: counted work starts at 0
  // (the reading of the graph is not counted).
  int64_t clockStart() const { return clock.counting() ? 0 : startTime; }
  // The clock's reading at the end of the time limit.
  int64_t limitEnd() const { return clockStart() + limitMicros(cfg.budget.time_limit); }
  // The clock's reading by which the engines beside the runs plan their shares
  // and the separator method its runs per set: the end of the time limit, or
  // under a run budget, where the clock counts work, the predicted end of the
  // budget (budgetEnd), so that a budget that ends the search before its time
  // limit gives the same tree whatever the limit.
  int64_t horizonEnd() const { return clock.counting() ? budgetEnd : limitEnd(); }
  // The clock's reading that no slice of those engines goes past: the end of the
  // time limit; none under a run budget, whose runs, not the engines' slices,
  // end the search (a time limit reached then still stops it between two slices).
  int64_t sliceLimit() const { return clock.counting() ? kNoEnd : limitEnd(); }
  // The time a first tree may take before it is hurried, and a greedy run before
  // any tree before it fails, count from this much of the clock: the time limit,
  // or under a run budget the default time limit's 30 s of counted work (no run
  // has told the budget's length yet).
  int64_t firstTreeTicks() const;
  // Raises the stop flag when the time limit is reached.
  void timeTest() {
    if (pastTimeLimit()) stopSearch = 1;
  }
  // The stop tests of an engine working for this search: on its stop flag, its
  // time limit and its best tree; deadline: that of the engine's set under way.
  StopTest stopTest(SetDeadline deadline = SetDeadline());

  // The contexts of the construction methods, for one run: the greedy method's
  // (failing at the clock's reading end), the separator method's and nested
  // dissection's. Each draws on this search's state and counters.
  GreedyContext greedyContext(int64_t end);
  DecomposeContext separatorContext();
  DissectionContext dissectionContext();
};

// Sizes the search's workspace and tables to its graph and clears its best
// record (no tree yet); tells whether the graph is connected.
void allocAndInitializeDecomposition(Search& s);

}  // namespace ranvik::detail
