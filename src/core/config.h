// The values that steer a solve, one part per engine: what the user gave, with
// their defaults. No input or output here: the command line fills them
// (io/settings), the library's options too (api/), and each engine reads its part.
#pragma once

#include <cstdint>

namespace ranvik::detail {

// The most searches -threads admits: each holds a full workspace.
constexpr int kMaxThreads = 1024;

// Time, runs, seed and threads of a run.
struct BudgetSettings {
  double time_limit = 30;  // seconds of processor time per search (microsecond precision)
  double wall_limit = 0;   // wall seconds of the whole run since the program started; 0 or less: none
  int nb_runs = 100000;    // run budget
  // A run budget was given (-runs): the engines' shares of a search are counted
  // in work instead of processor time, so that the same seed gives the same tree.
  bool countWork = false;
  uint64_t seed = 0;  // random seed: the calendar time unless -s is given
  int threads = 1;    // searches run at once; 0: one per available core

  bool operator==(const BudgetSettings&) const = default;
};

// The construction methods as the user chose them (-separe, -greedy, -hybrid).
enum class BuildMethod { separators = 0, greedy = 1, hybrid = 2 };

// Which methods and engines a search uses.
struct MethodSettings {
  BuildMethod algo = BuildMethod::hybrid;  // both in turn by default: the best measured
  bool noSwapsInFirstRuns = false;  // -auto: only build trees for the first timeWithNoSwaps percent of the time
  bool useExact = true;  // exact solver on small graphs and subtrees, stop when optimal
  bool useFlow = true;   // whether large sets get the flow engine instead of the flush search

  bool operator==(const MethodSettings&) const = default;
};

// The flush search and what both separator engines share (docs/options.md gives
// what decided each default).
struct SeparatorSettings {
  int nbRunsSeparation = 30;
  int maxTimeSeparation = 30;
  int nbFlushes = 101;
  int ratioMin = 5;
  int ratioMax = 55;
  int perForceChoiceNotInC = -1;  // -1: chosen by the graph's size when the search starts
  int perChooseInCAtRandom = 1;
  int depthThreshold = 1;
  int modeEvalSeparator = 2;        // the flush search's score, by number (-eval)
  double coeffHeightNbEdges = 2.0;  // the coefficient of separator scoring mode 1
  // On graphs of at least this many vertices the flush search remembers only the
  // size of its best separation's receiving side and rebuilds the separation.
  int separatorJustMemoSizeMin = 10000;

  bool operator==(const SeparatorSettings&) const = default;
};

// On a graph below flowMin vertices, the separator runs that give every set to
// the flow engine.
enum class FlowSmall { none = 0, all = 1, alternate = 2 };
// The flow engine's score of a cut (see flowScore).
enum class FlowScore { ratio = 0, heightEstimate = 1 };

// The flow engine.
struct FlowSettings {
  int flowMin = 1000;  // sets of at least this many vertices get the flow engine
  FlowSmall flowSmall = FlowSmall::alternate;
  FlowScore flowEval = FlowScore::heightEstimate;

  bool operator==(const FlowSettings&) const = default;
};

// The improvement of built trees.
struct ImproveSettings {
  bool searchEjectionsInCriticalBranch = true;
  bool pullUpIndependentSubtrees = true;
  int maxMakeEjectionsRestarts = 10;
  int maxEjections = 5;
  int maxEjectionsSearches = 11111;

  bool operator==(const ImproveSettings&) const = default;
};

// The annealing of elimination orders.
struct AnnealSettings {
  // Percent of the processor time that the annealing takes on graphs of at
  // most annealMaxVertices vertices; 0 turns it off.
  int annealShare = 25;
  int annealMaxVertices = 8000;
  int annealWalkMax = 10000;  // the longest walk of the annealing, in moves per vertex

  bool operator==(const AnnealSettings&) const = default;
};

// Nested dissection.
struct NestedSettings {
  // The hybrid method on graphs of at least nestedMin vertices: its first tree
  // is METIS's nested dissection ordering's, and every third run is an ordering
  // of its own (useNested false: greedy and separator runs only).
  bool useNested = true;
  int nestedMin = 1000;
  // The separator engines and nested dissection weigh each vertex of a
  // pendant-tree reduced graph with the forest it stands for (false: each weighs 1).
  bool weighPendants = false;

  bool operator==(const NestedSettings&) const = default;
};

// Ablation: each is true by default; its switch sets false and gives back the
// behaviour before the change, so that what the change bought can be measured.
struct AblationSettings {
  bool flowEarlyGiveUp = true;  // a flow pair gives up at a quarter of its cap while its cuts stay unbalanced
  bool hurryFirstTree = true;   // a first tree still under way at half the time limit makes fewer flushes
  bool pendantTrees = true;     // graphs made mostly of pendant trees are searched on their reduced graph
  bool topChainExact = true;    // the whole-graph exact search also decides the rest below the best tree's top chain
  // The whole-graph bottom-up decisions yield their share while the decisions
  // left could not end within the time left.
  bool bottomUpYields = true;
  // The annealing's walks are fitted to hold 4 in the share it has (at most
  // annealWalkMax, at least 100 moves per vertex, waiting below); false keeps
  // 1000 and stops the annealing once its own share does not hold 4 of them.
  bool annealShortWalks = true;
  // The annealing lends its share to the whole-graph bottom-up decisions while
  // they are predicted to settle the graph within the time left.
  bool annealLends = true;
  // While nested dissection's runs hold the best tree, they take the other
  // methods' turns until their time matches the others'.
  bool nestedFollowsBest = true;
  // Lower bounds from the contraction of the graph (its treewidth bound) and
  // from the bottom-up decisions on its minors before the whole graph.
  bool minorBounds = true;

  bool operator==(const AblationSettings&) const = default;
};

// Fixed values that no option sets.
struct LimitSettings {
  int timeWithNoSwaps = 50;  // -auto: percent of the time limit that only builds trees
  int maxMemory = 64;        // megabytes for the adjacency bit sets
  int maxDepthGreedy = 777;  // a greedy run deeper than this fails

  bool operator==(const LimitSettings&) const = default;
};

// Everything that steers a solve, as the user gave it; what a run changes lives
// in the search's state. Search keeps the whole; each engine gets its part.
struct Settings {
  BudgetSettings budget;
  MethodSettings methods;
  SeparatorSettings separators;
  FlowSettings flow;
  ImproveSettings improvement;
  AnnealSettings annealing;
  NestedSettings nested;
  AblationSettings ablation;
  LimitSettings limits;

  bool operator==(const Settings&) const = default;
};

}  // namespace ranvik::detail
