// Command-line options: the settings they fill (core/config.h), the program's own
// outputs, the option table that drives the parser and the --help listings.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/config.h"
#include "io/formats.h"

namespace ranvik::detail {

// What main does after the command line has been read.
struct CommandLine {
  Settings settings;
  // The program's outputs beside the settings.
  bool trace = false;          // trace lines on the summary line's stream
  bool printSolution = false;  // -save_solution given and not cancelled by -no_solution
  bool progress = false;       // a line on standard error for every lower tree found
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
