// Command-line options: the settings they fill, the option table that drives the
// parser and the --help listings; the stop signal and the processor clock.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "io/formats.h"
#include "io/stopsignal.h"

namespace ranvik::detail {

// The most searches -threads admits: each holds a full workspace.
constexpr int kMaxThreads = 1024;

// The values that steer a solve, as the command line gives them, in the groups
// of the option table (the options that set them are in settings.cpp).
struct Settings {
  // Input and output.
  int trace = 0;          // trace lines on the summary line's stream
  int printSolution = 0;  // -save_solution given and not cancelled by -no_solution
  int printResult = 1;    // the summary line (the library interface turns it off)
  int progress = 0;       // a line on standard error for every lower tree found

  // Time and runs.
  double time_limit = 30;  // seconds of processor time per search (microsecond precision)
  double wall_limit = 0;   // wall seconds of the whole run since the program started; 0 or less: none
  int nb_runs = 100000;  // run budget
  // A run budget was given (-runs): the engines' shares of a search are counted
  // in work instead of processor time, so that the same seed gives the same tree.
  int countWork = 0;
  uint64_t seed = 0;  // random seed: the calendar time unless -s is given
  int threads = 1;    // searches run at once; 0: one per available core

  // Methods.
  int algo = 2;  // 0 recursive separators, 1 greedy, 2 both in turn (the default: best measured)
  int noSwapsInFirstRuns = 0;  // -auto: only build trees for the first timeWithNoSwaps percent of the time
  int searchEjectionsInCriticalBranch = 1;
  int pullUpIndependentSubtrees = 1;
  int useExact = 1;  // exact solver on small graphs and subtrees, stop when optimal
  int useFlow = 1;   // whether large sets get the flow engine instead of the flush search

  // Tuning: values of the methods (docs/options.md gives what decided each default).
  int nbRunsSeparation = 30;
  int maxTimeSeparation = 30;
  int nbFlushes = 101;
  int ratioMin = 5;
  int ratioMax = 55;
  int perForceChoiceNotInC = -1;  // -1: chosen by the graph's size when the search starts
  int perChooseInCAtRandom = 1;
  int depthThreshold = 1;
  int modeEvalSeparator = 2;
  double coeffHeightNbEdges = 2.0;  // the coefficient of separator scoring mode 1
  int flowMin = 1000;  // sets of at least this many vertices get the flow engine
  // On a graph below flowMin vertices, the separator runs that give every set to
  // the flow engine: 0 none, 1 all, 2 every other one.
  int flowSmall = 2;
  int flowEval = 1;  // flowScore mode of the flow engine
  // Percent of the processor time that the annealing of elimination orders takes
  // on graphs of at most annealMaxVertices vertices; 0 turns it off.
  int annealShare = 25;
  int annealMaxVertices = 8000;
  int annealWalkMax = 10000;  // the longest walk of the annealing, in moves per vertex

  // Ablation: each is 1 by default; its switch sets 0 and gives back the
  // behaviour before the change, so that what the change bought can be measured.
  int flowEarlyGiveUp = 1;  // a flow pair gives up at a quarter of its cap while its cuts stay unbalanced
  int hurryFirstTree = 1;   // a first tree still under way at half the time limit makes fewer flushes
  int pendantTrees = 1;     // graphs made mostly of pendant trees are searched on their reduced graph
  int topChainExact = 1;    // the whole-graph exact search also decides the rest below the best tree's top chain
  // The whole-graph bottom-up decisions yield their share while the decisions
  // left could not end within the time left.
  int bottomUpYields = 1;
  // The annealing's walks are fitted to hold 4 in the share it has (at most
  // annealWalkMax, at least 100 moves per vertex, waiting below); 0 keeps 1000
  // and stops the annealing once its own share does not hold 4 of them.
  int annealShortWalks = 1;
  // The annealing lends its share to the whole-graph bottom-up decisions while
  // they are predicted to settle the graph within the time left.
  int annealLends = 1;
  // While nested dissection's runs hold the best tree, they take the other
  // methods' turns until their time matches the others'.
  int nestedFollowsBest = 1;

  // Fixed values that no option sets.
  int timeWithNoSwaps = 50;  // -auto: percent of the time limit that only builds trees
  int maxMakeEjectionsRestarts = 10;
  int maxEjections = 5;
  int maxEjectionsSearches = 11111;
  // On graphs of at least this many vertices the flush search remembers only the
  // size of its best separation's receiving side and rebuilds the separation.
  int separatorJustMemoSizeMin = 10000;
  int maxMemory = 64;        // megabytes for the adjacency bit sets
  int maxDepthGreedy = 777;  // a greedy run deeper than this fails
  // The hybrid method on graphs of at least nestedMin vertices: its first tree
  // is METIS's nested dissection ordering's, and every third run is an ordering
  // of its own (useNested 0: greedy and separator runs only).
  int useNested = 1;
  int nestedMin = 1000;
  // The separator engines and nested dissection weigh each vertex of a
  // pendant-tree reduced graph with the forest it stands for (0: each weighs 1).
  int weighPendants = 0;

  bool operator==(const Settings&) const = default;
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
  // The -save_order and -save_dot streams, opened as fileSolution is (main empties
  // each only when it writes a tree to it), or stdout for - (then the summary line
  // goes to standard error); null when not asked for.
  std::FILE* fileOrder = nullptr;
  std::FILE* fileDot = nullptr;
  bool orderToStdout = false;
  bool dotToStdout = false;
};

// The usage text printed on a bad command line.
extern const char* const usageText;

// The groups of the option table, in the order of the listings.
enum class OptionGroup { inputOutput, timeAndRuns, methods, tuning, ablation };

// What an option reads after its name, checked before its action runs.
enum class OptionArgument {
  none,
  word,        // one word, any text
  integer,     // one whole decimal number within range[0]
  twoIntegers, // two, within range[0] and range[1]
  decimal      // one decimal number with an optional fraction (seconds)
};

// The values an integer argument admits. A number beyond int is out of range
// lo..hi; a number outside lo..hi is refused with outside (null: every int admitted).
struct IntegerRange {
  int lo = INT_MIN;
  int hi = INT_MAX;
  const char* outside = nullptr;
};

struct OptionCall;  // the parse as an option's action sees it (settings.cpp)

// One option: its names, how the listings show it, what it reads and what it sets.
struct OptionSpec {
  const char* names[3];      // the name, then other names of the same option (or null)
  const char* shown;         // the argument as the listings show it, "" for none
  OptionGroup group;
  const char* shownDefault;  // the default the listings show, or null
  const char* help;          // one sentence, wrapped by the listing
  OptionArgument argument;
  IntegerRange range[2];
  void (*action)(OptionCall&);  // sets the Settings or CommandLine fields
};

// Every option, by group: the parser, --help and --help-all read only this table.
std::span<const OptionSpec> optionTable();

// The listing of --help (all false: every group but ablation, ending with a line
// naming --help-all) or of --help-all (every group), one option a row.
std::string helpListing(bool all);
extern const std::string helpText;  // helpListing(false)

// Reads argv[1 .. argc-1]. On a bad command line prints the message and the usage
// text on out and one line naming the offending word on err, and sets exitStatus.
// --help and --help-all print their listing on out and set exitStatus 0. The
// output files are opened at once, not emptied. An output file that is the input
// (the -file or standard input), that is another output, or that the tree of
// -init would be lost to, and two outputs on standard output, are refused with
// status 1 and one line on err.
CommandLine parseCommandLine(int argc, const char* const* argv, uint64_t defaultSeed, std::FILE* out,
                             std::FILE* err);

}  // namespace ranvik::detail
