// Command-line options, the settings they fill, the stop signal and the processor clock.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Settings {
  int nb_runs = 100000;
  int time_limit = 30;
  int algo = 0;  // 0 recursive separators, 1 greedy, 2 both in turn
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
  int useFlow = 1;   // whether large sets get the flow engine instead of the flush search
  int flowMin = 1000;  // sets of at least this many vertices get the flow engine
  int flowEval = 1;  // flowScore mode of the flow engine
  uint64_t seed = 0;   // random seed: the calendar time unless -s is given
};

// What main does after the command line has been read.
struct CommandLine {
  Settings settings;
  int exitStatus = -1;           // -1: go on and solve; otherwise end with this status
  std::FILE* input = nullptr;    // the -file stream, or null for standard input
  std::FILE* fileSolution = nullptr;
  std::string file_name;         // name given to -file
  std::string last_name;         // the part of file_name after its last '/'
};

extern const char* const usageText;

// Reads argv[1 .. argc-1]. On a bad command line prints the message and the usage
// text on out and one line naming the offending word on err, and sets exitStatus.
CommandLine parseCommandLine(int argc, const char* const* argv, uint64_t defaultSeed, std::FILE* out,
                             std::FILE* err);

// The stop flag written by the signal handler; never cleared.
extern volatile std::sig_atomic_t stopSignal;
extern "C" void term(int signal);
void installStopHandler();

// Processor time of the process in ticks of one microsecond.
int64_t processorClock();
