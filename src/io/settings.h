// Command-line options: the settings they fill (core/config.h), the program's own
// outputs, the option table that drives the parser and the --help listings.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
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

// The group's name as the listings title it, without the colon ("Time and runs").
const char* groupName(OptionGroup g);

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

// A field of the settings that an option writes, reached through accessors the
// table makes from member pointers, so that the parser, the listings and the
// library read and write it alike.
struct SettingsField {
  void (*copy)(Settings& to, const Settings& from) = nullptr;  // null: no field
  std::string (*show)(const Settings& s) = nullptr;             // its value as the listings print it
  // How the option writes it: from its integer argument (an enum by its number),
  // from its decimal argument, or to a value of the option's own (a switch).
  void (*fromInteger)(Settings& s, int value) = nullptr;
  void (*fromSeconds)(Settings& s, double value) = nullptr;
  void (*fixed)(Settings& s) = nullptr;
  constexpr bool bound() const { return copy != nullptr; }
};

// How the listings show an option's default.
struct ShownDefault {
  enum class From { nothing, fields, text };
  From from = From::nothing;
  // text: the words shown. fields: the words shown instead when the fields of a
  // default-made Settings read `special` (a value that stands for "none" or "chosen
  // later"), or null.
  const char* words = nullptr;
  const char* special = nullptr;
};

struct OptionCall;  // the parse as an option's action sees it (settings.cpp)

// One option: its names, how the listings show it, what it reads and what it sets.
struct OptionSpec {
  const char* names[3];      // the name, then other names of the same option (or null)
  const char* shown;         // the argument as the listings show it, "" for none
  OptionGroup group;
  ShownDefault shownDefault;  // read from a default-made Settings unless it is the program's
  const char* help;          // one sentence, wrapped by the listing
  OptionArgument argument;
  IntegerRange range[2];
  // The settings it writes (none for the program's own options: files, printing).
  SettingsField sets[2];
  // Null: each field of sets takes the argument (the first integer, the second,
  // the seconds) or its fixed value. Otherwise what the option does, the fields
  // of sets among it; it refuses its argument through the call's usage().
  void (*action)(OptionCall&);
};

// Every option, by group: the parser, --help and --help-all read only this table.
std::span<const OptionSpec> optionTable();

// An option of the program alone (files, printing, the listings): no settings field.
bool programOnly(const OptionSpec& o);

// The default the listings show ("" for none), from a default-made Settings.
std::string shownDefault(const OptionSpec& o);
// The default as docs/options.md and the library's listing give it: the shown
// one, or "on" / "off" for a switch of the settings (on when a default-made
// Settings already has what it sets); "" when there is none.
std::string defaultWord(const OptionSpec& o);
// The values an argument admits: "1..2147483647", "1..99 1..99" for two,
// "decimal seconds"; "" for a switch or a word.
std::string valuesText(const OptionSpec& o);

// The listing of --help (all false: every group but ablation, ending with a line
// naming --help-all) or of --help-all (every group), one option a row.
std::string helpListing(bool all);
extern const std::string helpText;  // helpListing(false)

// The option whose name without its dashes is name ("flushes", "h", "help-all"),
// or null; dashed, when given, gets the name with its dashes.
const OptionSpec* findOptionNamed(std::string_view name, const char** dashed = nullptr);

// Sets the option of the given name without its dashes ("flushes", "no_flow",
// "ratios") in settings, from its value as the program reads its argument ("50",
// "0.5", "10 40": two numbers apart by spaces). A switch takes "", "1" or "true"
// (given) or "0" or "false" (left out: nothing changes). Returns "" when set;
// otherwise the program's message for that word (what it prints after "ranvik: "),
// or, for an option of the program alone, a line that says so; settings may
// then hold part of the option.
std::string setOption(Settings& settings, std::string_view name, std::string_view value);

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
