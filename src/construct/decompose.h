// The separator construction method.
#pragma once

#include <cstdint>
#include <cstdio>

#include "construct/workspace.h"
#include "core/config.h"
#include "core/graph.h"
#include "core/stoptest.h"
#include "core/utils.h"
#include "core/workclock.h"
#include "separators/flowcut.h"
#include "separators/separator.h"

namespace ranvik::detail {

// The hurry of a first tree of the separator method still under way late (see
// flushStallPairs): once it is due, the sets of at least 1024 vertices get
// weighed flushes, and each one's engines end when the set has taken its share
// of the time left (setOverdue).
class FirstTreeHurry {
 public:
  // What its rules count on, set by the caller for each run: the clock, its
  // reading at the start of the search, the time a first tree may take before
  // it is hurried, counted from there, and the graph's size.
  const WorkClock* clock = nullptr;
  int64_t start = 0;
  int64_t ticks = 0;
  int n = 1;
  // The run's state: the first tree is hurried; the first tree's set of at
  // least 1024 vertices being searched (its size, 0 for none) and the clock's
  // reading at the start of its search.
  bool hurried = false;
  int setSize = 0;
  int64_t setStart = 0;

  // Whether the search has taken the share of ticks after which a first tree
  // still under way is hurried.
  bool due(int64_t now) const;
  // Whether the set being searched has used up its share of a hurried first
  // tree's time (and marks the first tree hurried once that is due). Reads the
  // clock only while such a set is being searched.
  bool overdue() { return setSize != 0 && setOverdue(); }
  // overdue as the set deadline of the engines' stop test.
  SetDeadline deadline();

 private:
  bool setOverdue();
};

// The separator method's own state: what lasts from run to run of a search,
// what its caller sets at the start of each run (see testDecompose), and what
// the run under way changes.
struct SeparatorMethodState {
  // Separator-search runs per set of a full run: -sep_runs at the start, one
  // more after each failed run (up to 50), and 1 once a flush search near the
  // top of a very large graph has run (see decompose).
  int separationRuns = 1;
  // Separator-search runs per set in the current run: separationRuns, or fewer
  // when a full run could not end within the time left.
  int runsPerSeparatorSearch = 1;
  // The run builds the quick first tree: the flow engine for sets of every size
  // (on large sparse graphs the flush search of the many small sets costs more
  // than all the rest of a first tree).
  bool quickTree = false;
  int quickFlowSets = 0;     // sets below -flow_min that the current quick tree gave to the flow engine
  bool flowAllSets = false;  // the current run gives sets of every size to the flow engine (-flow_small)
  // Until the method's first tree exists, the flush searches of its sets below
  // a share of the graph make fewer flushes (see flushesForSet).
  // flushNanosSpared: the processor time in nanoseconds that those searches
  // would have taken more with nbFlushes each (a search's time grows as its
  // flushes), which turns the first tree's time into that of a full run.
  bool firstSeparatorTree = false;
  int64_t flushNanosSpared = 0;
  // Sizes of separators of the current run: the largest so far, and that of the
  // set whose part is being decomposed (0 at the top), which weigh the first
  // tree's flushes (see flushesForSet).
  int runLargestSeparator = 0;
  int parentSeparator = 0;
  // The flow engine gave up on a set on the current recursion path: the sets
  // below it go to the flush search only (set and restored by decompose).
  bool flowSkipped = false;
  FirstTreeHurry hurry;

  // Starts a run: of runsPerSet separator-search runs per set, the first tree
  // or not, quick or not, every set to the flow engine or not.
  void startRun(int runsPerSet, bool firstTree, bool quick, bool allSetsToFlow);
};

// What the separator method reads and writes, built by its caller for a run.
struct DecomposeContext {
  const Graph& g;  // the flush search reorders the entries of its neighbour arrays
  const SeparatorSettings& cfg;
  const FlowSettings& flowCfg;
  bool useFlow;          // MethodSettings::useFlow: large sets get the flow engine
  bool hurryFirstTree;   // AblationSettings::hurryFirstTree
  bool flowEarlyGiveUp;  // AblationSettings::flowEarlyGiveUp
  // -per_choice_AB, or its default by the graph's size (see SeparatorEnv).
  int forceChoicePercent;
  const int* vertexWeight;  // what each vertex stands for (see SeparatorEnv::weight), or null
  Rng& rng;                 // the method's own random stream
  WorkClock& clock;         // charged with the sets split
  StopTest stop;            // with the set deadline of state.hurry
  BuildWorkspace& work;
  // The tables both separator engines share, the flush search's workspace and
  // the flow engine's tables; the flow engine also gets work.comp's queue for
  // the length of each call (see FlowContext).
  SeparatorTables& tables;
  SeparatorSearch& ss;
  FlowCut& flow;
  SeparatorMethodState& state;
  int& calls;           // sets decomposed (the summary's calls)
  int& componentCalls;  // splits into components
  std::FILE* trace;     // trace lines, or null for none
};

// Sizes the separator engines' tables and records to g (once per search).
void allocSeparatorMethod(SeparatorTables& tables, SeparatorSearch& ss, int n);
// Draws the flush search's vertex priorities of a new run.
void initializePriorities(SeparatorSearch& ss, int n, Rng& rng);

// Flushes of the flush search of a set of k vertices in the current run.
int flushesForSet(const DecomposeContext& s, int k);
// Flush pairs in a row without a better separation that end the flush search of
// a set of k vertices in the current run; 0 for never.
int flushStallPairs(const DecomposeContext& s, int k);
// The tree of list[0 .. k-1] by recursive vertex separators, below depth
// levels; null past budget levels or at the run's end.
Node* decompose(DecomposeContext& s, int* list, int k, int* marks, int depth, int budget);

}  // namespace ranvik::detail
