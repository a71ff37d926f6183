// Command-line options, the settings they fill, the stop signal and the processor clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/formats.h"

// The most searches -threads admits: each holds a full workspace.
constexpr int kMaxThreads = 1024;

struct Settings {
  int nb_runs = 100000;
  int time_limit = 30;
  int algo = 2;  // 0 recursive separators, 1 greedy, 2 both in turn (the default: best measured)
  int noSwapsInFirstRuns = 0;
  int timeWithNoSwaps = 50;
  int depthThreshold = 1;
  int trace = 0;
  int printSolution = 0;
  int printResult = 1;
  int searchEjectionsInCriticalBranch = 1;
  int pullUpIndependentSubtrees = 1;
  int maxMakeEjectionsRestarts = 10;
  int maxEjections = 5;
  int maxEjectionsSearches = 11111;
  int justMakeBestEjection = 1;
  int nbRunsSeparation = 30;
  int maxTimeSeparation = 30;
  int nbFlushes = 101;
  int ratioMin = 5;
  int ratioMax = 55;
  int perForceChoiceNotInC = -1;
  int perChooseInCAtRandom = 1;
  int modeEvalSeparator = 2;
  double coeffHeightNbEdges = 2.0;
  int separatorJustMemorizeReceptorSize = 1;
  int separatorJustMemoSizeMin = 10000;
  int useMinPartitions = 2;
  int choiceModeInAandB = 1;
  int maxMemory = 64;  // megabytes for the adjacency bit sets
  int maxDepthGreedy = 777;
  int useExact = 1;    // exact solver on small graphs and subtrees, stop when optimal
  int threads = 1;     // searches run at once; 0: one per available core
  int progress = 0;    // a line on standard error for every lower tree found
  int useFlow = 1;   // whether large sets get the flow engine instead of the flush search
  int flowMin = 1000;  // sets of at least this many vertices get the flow engine
  // On a graph below flowMin vertices, the separator runs that give every set to
  // the flow engine: 0 none, 1 all, 2 every other one.
  int flowSmall = 2;
  int flowEval = 1;  // flowScore mode of the flow engine
  int flowEarlyGiveUp = 1;  // a flow pair gives up at a quarter of its cap while its cuts stay unbalanced
  int hurryFirstTree = 1;   // a first tree still under way at half the time limit makes fewer flushes
  int pendantTrees = 1;     // graphs made mostly of pendant trees are searched on their reduced graph
  int topChainExact = 1;    // the whole-graph exact search also decides the rest below the best tree's top chain
  // The whole-graph bottom-up decisions yield their share while the decisions
  // left could not end within the time left.
  int bottomUpYields = 1;
  // Percent of the processor time that the annealing of elimination orders takes
  // on graphs of at most annealMaxVertices vertices; 0 turns it off.
  int annealShare = 25;
  // Graphs of at most this many vertices get the annealing. Measured side by
  // side with the shortened walks, 8000 against 1000 on the 26 heur graphs of
  // 1000-8000 vertices at 60 s, three runs: 25.21 -> 25.25, 25.12 -> 25.24 and,
  // with the first slice held to 20 ms, 25.17 -> 25.23 of 26 (heur_073 lower in
  // the three; heur_075 and heur_077 at their best known depth in all three,
  // against two and one); above about 1500 vertices the walk rule stops the
  // annealing after its first slice within 60 s. Against 150 (up to 1000, the
  // moves on a deepest branch, walks of 1000 moves per vertex): the exact graphs
  // of 160-500 vertices at 10 s 2 lower, none higher; the heur graphs of
  // 150-1000 vertices at 60 s, two runs, 24.44 -> 24.52 and 24.47 -> 24.51.
  int annealMaxVertices = 8000;
  // The annealing's walks are fitted to hold 4 in the share it has (at most
  // annealWalkMax, at least 100 moves per vertex, waiting below); 0 keeps 1000
  // and stops the annealing once its own share does not hold 4 of them.
  int annealShortWalks = 1;
  // The annealing lends its share to the whole-graph bottom-up decisions while
  // they are predicted to settle the graph within the time left.
  int annealLends = 1;
  // The longest walk of the annealing, in moves per vertex. Measured side by
  // side against 1000 at 10 s: exact_075 at its optimum 21 in 13 of 14 seeds
  // against 10, and in 6 of 7 against 3; the annealing alone on exact_075
  // reaches 21 within 20 s in 23 of 28 seeds with 1000, in all 28 with 3000 to
  // 100,000, soonest with 10,000.
  int annealWalkMax = 10000;
  uint64_t seed = 0;   // random seed: the calendar time unless -s is given
  // A run budget was given (-runs): the engines' shares of a search are counted
  // in work instead of processor time, so that the same seed gives the same tree.
  int countWork = 0;
  // The hybrid method on graphs of at least nestedMin vertices: its first tree
  // is METIS's nested dissection ordering's, and every third run is an ordering
  // of its own (useNested 0: greedy and separator runs only).
  int useNested = 1;
  int nestedMin = 1000;
};

// What main does after the command line has been read.
struct CommandLine {
  Settings settings;
  int exitStatus = -1;           // -1: go on and solve; otherwise end with this status
  std::FILE* input = nullptr;    // the -file stream, or null for standard input
  // The -save_solution stream, opened without emptying it: main empties it once
  // the graph has been read.
  std::FILE* fileSolution = nullptr;
  std::string file_name;         // name given to -file
  GraphFormat format = GraphFormat::automatic;  // the -format of the input
  std::string last_name;         // the part of file_name after its last '/'
  std::string solution_name;     // name given to -save_solution
  std::string init_name;         // name given to -init: a tree to start from, or empty
  std::string order_name;        // name given to -save_order, or empty
  std::string dot_name;          // name given to -save_dot, or empty
  // -save_solution -: the solution goes to standard output (fileSolution is stdout),
  // and the summary line to standard error.
  bool solutionToStdout = false;
};

extern const char* const usageText;
// The listing of --help: every option with its meaning, one line each.
extern const char* const helpText;

// Reads argv[1 .. argc-1]. On a bad command line prints the message and the usage
// text on out and one line naming the offending word on err, and sets exitStatus.
// --help prints helpText on out and sets exitStatus 0. A -save_solution file that
// is the input (the -file or standard input) is refused with status 1.
CommandLine parseCommandLine(int argc, const char* const* argv, uint64_t defaultSeed, std::FILE* out,
                             std::FILE* err);

// The stop flag written by the signal handler and read by every search thread;
// never cleared. A lock-free atomic, so the handler may write it.
extern std::atomic<int> stopSignal;
extern "C" void term(int signal);
void installStopHandler();

// Processor time of the calling thread in ticks of one microsecond: each search
// thread is held to its own time limit.
int64_t processorClock();
// The same in nanoseconds, for sums of many short intervals.
int64_t processorClockNanoseconds();
// Processor time of the whole process (all threads) in microseconds.
int64_t processCpuClock();
// A monotonic wall clock in microseconds.
int64_t wallClock();
