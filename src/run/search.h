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
#include "construct/nested.h"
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

// A processor-clock deadline that never comes.
constexpr int64_t kNoEnd = INT64_MAX;

// What one call of testDecompose did, for the summary line.
struct RunCounts {
  int runsMade = 0;
  int successfulRuns = 0;
  int64_t decompositionTicks = 0;
  int64_t improvementTicks = 0;
  int hdec = 0;  // the lowest height a construction method built
  int lowerBound = 0;  // the greatest lower bound of the tree depth proven
};

struct Search {
  const Settings cfg;  // as the user gave them; what a run changes is in the fields below
  int forceChoicePercent = 0;  // -per_choice_AB, or its default by the graph's size
  const Graph& g;  // the separator search reorders the entries of its neighbour arrays
  Rng rng;
  std::FILE* trace = nullptr;  // trace lines, or null for none
  // Processor clock of the search's thread at its start, less the time spent
  // before it (reading the graph), which counts against the time limit too.
  int64_t startTime = 0;
  int stopSearch = 0;
  // What the engines' shares, slices and deadlines are read on: the thread's
  // processor clock, or under a run budget the work charged (WorkClock).
  WorkClock clock;

  // Decomposition workspace.
  std::vector<Node> theNodes;
  std::vector<Set> theSets;
  int nbAllocatedSets = 0;
  Node* bottomNode = nullptr;
  int lastRemovedVertex = -1;
  bool graphConnected = true;  // whether the whole graph is one component (n <= 1 counts as connected)

  // The tables the two separator engines share (this search hands them to
  // both), the flush search's workspace and the flow engine's own tables,
  // sized on its first use. The flow engine also gets comp's queue for the
  // length of each call (see FlowContext).
  SeparatorTables sepTables;
  SeparatorSearch ss;
  FlowCut flow;
  // The flow engine gave up on a set on the current recursion path: the sets
  // below it go to the flush search only (set and restored by decompose).
  bool flowSkipped = false;
  ConnectionHeap con;
  NestedWorkspace nested;  // the nested dissection method's tables
  int64_t childMicros = 0;  // processor time of the nested dissection method's child processes
  Components comp;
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

  // Component sizes of the splits on the current recursion path, used as a stack.
  std::vector<int> splitSizes;
  size_t splitSizesTop = 0;

  // Separator-search runs per set of a full run of the separator method: -sep_runs
  // at the start, one more after each failed run (up to 50), and 1 once a flush
  // search near the top of a very large graph has run (see decompose).
  int separationRuns = 1;
  // Separator-search runs per set in the current run of the separator method:
  // separationRuns, or fewer when a full run could not end within the time left.
  int runsPerSeparatorSearch = 1;
  // The run builds the separator method's quick first tree: the flow engine for
  // sets of every size (on large sparse graphs the flush search of the many
  // small sets costs more than all the rest of a first tree).
  bool quickTree = false;
  int quickFlowSets = 0;  // sets below -flow_min that the current quick tree gave to the flow engine
  bool flowAllSets = false;  // the current run gives sets of every size to the flow engine (-flow_small)
  // Until the separator method's first tree exists, the flush searches of its
  // sets below a share of the graph make fewer flushes (see flushesForSet in
  // src/decompose.cpp). flushNanosSpared: the processor time in nanoseconds
  // that those searches would have taken more with nbFlushes each (a search's
  // time grows as its flushes), which turns the first tree's time into that of
  // a full run.
  bool firstSeparatorTree = false;
  int64_t flushNanosSpared = 0;
  // Sizes of separators of the current run of the separator method: the
  // largest so far, and that of the set whose part is being decomposed (0 at
  // the top), which weigh the first tree's flushes (see flushesForSet).
  int runLargestSeparator = 0;
  int parentSeparator = 0;
  // The search reached half the time limit before its first tree: the
  // first tree's sets of at least 1024 vertices searched from then on get
  // weighed flushes and their share of the time left (set by decompose and
  // overdue, see flushesForSet in src/construct/decompose.cpp).
  bool hurriedFirstTree = false;
  // The first tree's set of at least 1024 vertices being searched (its size, 0
  // for none) and the processor clock at the start of its search: once the
  // first tree is hurried, the set's flow engine and flush search end when it
  // has taken its share of the time (see overdue).
  int hurrySetSize = 0;
  int64_t hurrySetStart = 0;
  // Processor clock at which the greedy run under way fails, kNoEnd for never
  // (see testDecompose). A clock value, which may be negative: a search on a
  // thread of its own starts its clock below 0 by the time the graph took to read.
  int64_t greedyRunEnd = kNoEnd;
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
  int rnd(int k) { return rng.draw() % k; }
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
  // Whether the search has taken the share of firstTreeTicks after which a first
  // tree still under way is hurried.
  bool hurryDue(int64_t now) const;
  // Whether the set being searched has used up its share of a hurried first
  // tree's time (and marks the first tree hurried once that is due). Reads the
  // processor clock only while such a set is being searched.
  bool overdue() { return hurrySetSize != 0 && setOverdue(); }
  // Raises the stop flag when the time limit is reached.
  void timeTest() {
    if (pastTimeLimit()) stopSearch = 1;
  }
  // The stop tests of an engine working for this search: on its stop flag, its
  // time limit, its best tree and the deadline of its set under way (overdue).
  StopTest stopTest();

 private:
  bool setOverdue();
};

}  // namespace ranvik::detail
