// Command-line options: the option table, the parser and listings it drives.
#include "io/settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text.h"
#include "io/messages.h"

namespace ranvik::detail {

const char* const usageText =
    "Usage :: ./ranvik [-file <file name>] [-greedy] [-separe] [-runs <nb runs>] [-s <number>] [-trace] "
    "\\[-save_solution <file name>] [-no_solution] [-no_improve] [-no_pullup] [-no_swaps]"
    "\\[-sep_runs <nb runs>] [-max_time_sep <duration>] [-flushes <nb flushes>] "
    "\\[-per_choice_AB <per>] [-per_chrand_C <per>] "
    "\\[-ratios <min> <max>] [-threshold <per>] [-eval <mode>] "
    "\\[-greedy] [-separe]";

namespace {

// A whole decimal integer with an optional sign, within the range of int.
Number parseInt(const char* word, int& value) {
  if (word == nullptr) return Number::notInteger;
  long long v = 0;
  // The magnitude of INT_MIN is one more than INT_MAX.
  const Number r = parseDecimal(word, word + std::strlen(word), -static_cast<long long>(INT_MIN), v);
  if (r != Number::ok) return r;
  if (v > INT_MAX) return Number::outOfRange;
  value = static_cast<int>(v);
  return Number::ok;
}

// A decimal number of seconds: an optional sign, digits, an optional fraction
// ("0.5", "2.25", "30", ".5"), at most microsecond precision (six digits after
// the point); no exponent, no infinity. false for anything else.
bool parseSeconds(const char* word, double& value) {
  if (word == nullptr) return false;
  const char* p = word;
  if (*p == '+' || *p == '-') p++;
  int digits = 0, fraction = 0;
  for (; *p >= '0' && *p <= '9'; p++) digits++;
  if (*p == '.') {
    for (p++; *p >= '0' && *p <= '9'; p++) fraction++;
  }
  if (*p != '\0' || digits + fraction == 0 || fraction > 6 || digits > 12) return false;
  value = std::strtod(word, nullptr);
  return true;
}

// Opens a file named on the command line. The descriptor is kept above the three
// standard ones, so that a file never stands in for a closed standard stream (the
// summary line would go into the solution file). -1 on failure.
int openAboveStandardStreams(const char* name, int flags) {
  // Opening a FIFO waits for its other end; a signal meanwhile restarts the wait.
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// The graph file, or null when it cannot be opened or is a directory.
std::FILE* openInput(const char* name) {
  int fd = openAboveStandardStreams(name, O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat st;
  std::FILE* f = nullptr;
  if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) f = ::fdopen(fd, "r");
  if (f == nullptr) ::close(fd);
  return f;
}

// An output file (-save_solution, -save_order, -save_dot), created if missing
// but not emptied: nothing of a previous result is lost before the command line
// and the graph have been read.
std::FILE* openOutputFile(const char* name) {
  int fd = openAboveStandardStreams(name, O_WRONLY | O_CREAT);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) ::close(fd);
  return f;
}

// Whether a is a regular file that is also b, by device and inode, so that
// another name, a symbolic or a hard link are seen through. Writing a device or
// a pipe destroys nothing that the run reads.
bool sameRegularFile(const struct stat& a, const struct stat& b) {
  return S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether an output stream is standard output itself (/dev/stdout, or the file
// that standard output was redirected to, compared by device and inode):
// written through two streams, the summary line and the output would overwrite
// or interleave with each other. A device that keeps no position and no order (a
// character device other than a terminal, such as /dev/null) is left as it is.
bool isStandardOutput(std::FILE* output) {
  struct stat so, out;
  const int fd = ::fileno(output);
  if (::fstat(fd, &so) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
  if (so.st_dev != out.st_dev || so.st_ino != out.st_ino) return false;
  return !S_ISCHR(so.st_mode) || ::isatty(fd) == 1;
}

}  // namespace

// What an option's action sees: the settings being filled, the program's parse
// (null when the library sets an option) and the arguments read for it.
struct OptionCall {
  OptionCall(Settings& settings, CommandLine* cl, std::FILE* out, std::FILE* err)
      : settings(settings), cl(cl), out(out), err(err) {}
  Settings& settings;
  CommandLine* cl;
  std::FILE* out;
  std::FILE* err;
  const OptionSpec* option = nullptr;  // the option being read
  const char* word = nullptr;  // the argument of a word option
  int value[2] = {0, 0};       // the arguments of an integer option
  double seconds = 0;          // the argument of a decimal option
  std::string fault;           // why the library's option was refused, or empty
  Settings& s() { return settings; }
  CommandLine& program() { return *cl; }
  // Refuses the option: the program prints the usage text, and why on err, and
  // ends the parse with status; the library keeps why as its message.
  void usage(int status, const std::string& why) {
    if (cl == nullptr) {
      fault = why;
      return;
    }
    std::fprintf(out, "%s\n", usageText);
    std::fflush(out);
    if (!why.empty()) std::fprintf(err, "ranvik: %s\n", why.c_str());
    cl->exitStatus = status;
  }
};

namespace {

using G = OptionGroup;
using A = OptionArgument;
using S = Settings;

// A value of the settings as the listings print it: numbers in decimal, enums
// by their number, seconds without trailing zeros ("30", "0.5").
template <class T>
std::string showValue(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(v));
    std::string t = text;
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    return t == "-0" ? "0" : t;
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<long long>(v));
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "1" : "0";
  } else {
    return std::to_string(v);
  }
}

// The field s.*Part.*Member of the settings.
template <auto Part, auto Member>
struct Field {
  using T = std::remove_cvref_t<decltype(std::declval<Settings&>().*Part.*Member)>;
  static T& of(Settings& s) { return s.*Part.*Member; }
  static void copy(Settings& to, const Settings& from) { to.*Part.*Member = from.*Part.*Member; }
  static std::string show(const Settings& s) { return showValue(s.*Part.*Member); }
};

// A field that takes the option's argument: an integer (an enum by its number),
// or the seconds for a double.
template <auto Part, auto Member>
constexpr SettingsField field() {
  using F = Field<Part, Member>;
  SettingsField f{F::copy, F::show};
  if constexpr (std::is_floating_point_v<typename F::T>)
    f.fromSeconds = [](Settings& s, double v) { F::of(s) = v; };
  else
    f.fromInteger = [](Settings& s, int v) { F::of(s) = static_cast<typename F::T>(v); };
  return f;
}

// A field that the option sets to Value.
template <auto Part, auto Member, auto Value>
constexpr SettingsField fixed() {
  using F = Field<Part, Member>;
  SettingsField f{F::copy, F::show};
  f.fixed = [](Settings& s) { F::of(s) = Value; };
  return f;
}

// The listings show the default of the fields, or words for one special value.
constexpr ShownDefault fromFields(const char* special = nullptr, const char* words = nullptr) {
  return {ShownDefault::From::fields, words, special};
}
// The listings show words: a default that the settings do not hold.
constexpr ShownDefault fromText(const char* words) { return {ShownDefault::From::text, words, nullptr}; }

// Writes the fields of the option being read: each takes the argument or its
// fixed value.
void setFields(OptionCall& c) {
  for (int k = 0; k < 2; k++) {
    const SettingsField& f = c.option->sets[k];
    if (f.fixed != nullptr)
      f.fixed(c.s());
    else if (f.fromInteger != nullptr)
      f.fromInteger(c.s(), c.value[k]);
    else if (f.fromSeconds != nullptr)
      f.fromSeconds(c.s(), c.seconds);
  }
}

// The action of an output option: opens the file named (replacing the one an
// earlier use of the option opened) with openOutputFile, or takes standard
// output for - and for a name of standard output itself. False after the usage
// error of a file that cannot be opened.
bool openOutput(OptionCall& c, std::string& name, std::FILE*& file, bool& toStdout) {
  name = c.word;
  if (file != nullptr && !toStdout) std::fclose(file);
  toStdout = name == "-";
  file = toStdout ? stdout : openOutputFile(name.c_str());
  if (file == nullptr) {
    std::fprintf(c.out, "Output abandoned :: unable to open file %s\n", printable(name).c_str());
    c.usage(1, "cannot open '" + printable(name) + "' for writing");
    return false;
  }
  if (!toStdout && isStandardOutput(file)) {
    std::fclose(file);
    file = stdout;
    toStdout = true;
  }
  return true;
}

// One output of the run as the refusals name it.
struct Output {
  const char* option;
  const char* what;  // "the solution", ...: what is written
  const std::string& name;
  std::FILE* file;  // null when the option was not given
  bool toStdout;
  struct stat st = {};
  bool isFile() const { return file != nullptr && !toStdout; }
};

// Refuses, with one line on err and status 1, a command line whose outputs would
// destroy what the run reads or another output: an output file that is the input
// (it would be emptied before the graph is read), two outputs in one file or both
// on standard output, and an output file that is the tree of -init (replaced by
// an ordering or a drawing, or emptied by -save_solution with -no_solution). Files
// are compared by device and inode. The refusal comes before anything is written,
// whether -no_solution was given or not (the solution file is emptied all the same).
bool refuseOverwrites(CommandLine& cl, std::FILE* err) {
  Output outs[] = {
      {"-save_solution", "the solution", cl.solution_name, cl.fileSolution, cl.solutionToStdout},
      {"-save_order", "the ordering of -save_order", cl.order_name, cl.fileOrder, cl.orderToStdout},
      {"-save_dot", "the drawing of -save_dot", cl.dot_name, cl.fileDot, cl.dotToStdout},
  };
  for (Output& o : outs)
    if (o.isFile() && ::fstat(::fileno(o.file), &o.st) != 0) o.st = {};
  auto quoted = [](const std::string& name) {
    std::string q(1, '\'');
    q += printable(name);
    q += '\'';
    return q;
  };
  auto refuse = [&](const Output& o, const std::string& why) {
    std::fprintf(err, "ranvik: refusing to write %s to %s: %s\n", o.what, quoted(o.name).c_str(), why.c_str());
    cl.exitStatus = 1;
    return true;
  };

  struct stat in;
  const int inputFd = cl.input != nullptr ? ::fileno(cl.input) : STDIN_FILENO;
  if (::fstat(inputFd, &in) == 0) {
    const std::string input = cl.input != nullptr ? "the input file " + quoted(cl.file_name)
                                                  : std::string("the input read on standard input");
    for (const Output& o : outs)
      if (o.isFile() && sameRegularFile(o.st, in)) return refuse(o, "it is " + input);
  }

  for (size_t b = 1; b < std::size(outs); b++)
    for (size_t a = 0; a < b; a++) {
      const Output &x = outs[a], &y = outs[b];
      if (x.file == nullptr || y.file == nullptr) continue;
      if (x.toStdout && y.toStdout)
        return refuse(y, std::string("it is standard output, already taken by ") + x.option + " " + quoted(x.name));
      if (x.isFile() && y.isFile() && sameRegularFile(y.st, x.st))
        return refuse(y, std::string("it is also the file of ") + x.option + " " + quoted(x.name));
    }

  struct stat init;
  if (!cl.init_name.empty() && ::stat(cl.init_name.c_str(), &init) == 0) {
    const std::string tree = "it is the tree of -init " + quoted(cl.init_name);
    for (const Output& o : outs)
      if (o.isFile() && &o != &outs[0] && sameRegularFile(o.st, init)) return refuse(o, tree);
    // -init f -save_solution f writes a tree no higher than f's over it; with
    // -no_solution it would only empty f.
    if (outs[0].isFile() && !cl.printSolution && sameRegularFile(outs[0].st, init)) {
      std::fprintf(err, "ranvik: refusing to empty %s for -save_solution with -no_solution: %s\n",
                   quoted(cl.solution_name).c_str(), tree.c_str());
      cl.exitStatus = 1;
      return true;
    }
  }
  return false;
}

void printListing(OptionCall& c, bool all) {
  c.program().exitStatus = 0;
  const std::string listing = helpListing(all);
  if (std::fputs(listing.c_str(), c.out) < 0 || std::fflush(c.out) != 0) {
    reportWriteError("standard output", c.err);
    c.program().exitStatus = 1;
  }
}

static_assert(kMaxThreads == 1024, "the message of -threads names its range");

// Every option. Later options override earlier ones that set the same field;
// an action that refuses its argument ends the parse through usage. The rows of
// the settings name the fields they write; the program's rows (input and output)
// write the CommandLine beside them.
constexpr OptionSpec kOptions[] = {
    // Input and output.
    {{"-file"}, "<file name>", G::inputOutput, fromText("standard input"), "read the graph from this file", A::word, {},
     {},
     [](OptionCall& c) {
       CommandLine& cl = c.program();
       cl.file_name = c.word;
       if (cl.input != nullptr) std::fclose(cl.input);
       cl.input = openInput(cl.file_name.c_str());
       if (cl.input == nullptr) {
         std::fprintf(c.out, "unable to open file %s\n", printable(cl.file_name).c_str());
         c.usage(1, "cannot open '" + printable(cl.file_name) + "' for reading");
       }
     }},
    {{"-format"}, "<name>", G::inputOutput, fromText("auto"),
     "the input's format: auto (told by the content), gr, dimacs, metis, mtx or edges", A::word, {}, {},
     [](OptionCall& c) {
       if (!graphFormatFromName(c.word, c.program().format))
         c.usage(2, "option -format: " + quotedWord(c.word) +
                        " is not a format (auto, gr, dimacs, metis, mtx, edges)");
     }},
    {{"-save_solution"}, "<file name>", G::inputOutput, {},
     "write the best tree to this file at the end; - writes it to standard output (the summary line then goes to "
     "standard error)",
     A::word, {}, {},
     [](OptionCall& c) {
       CommandLine& cl = c.program();
       if (openOutput(c, cl.solution_name, cl.fileSolution, cl.solutionToStdout)) cl.printSolution = true;
     }},
    {{"-no_solution"}, "", G::inputOutput, {}, "do not write the solution (cancels an earlier -save_solution)",
     A::none, {}, {}, [](OptionCall& c) { c.program().printSolution = false; }},
    {{"-save_order"}, "<file name>", G::inputOutput, {},
     "write an elimination ordering of the best tree, one vertex per line, first eliminated first (children "
     "before parents); - writes it to standard output",
     A::word, {}, {},
     [](OptionCall& c) {
       CommandLine& cl = c.program();
       openOutput(c, cl.order_name, cl.fileOrder, cl.orderToStdout);
     }},
    {{"-save_dot"}, "<file name>", G::inputOutput, {},
     "write the best tree in Graphviz DOT; - writes it to standard output", A::word, {}, {},
     [](OptionCall& c) {
       CommandLine& cl = c.program();
       openOutput(c, cl.dot_name, cl.fileDot, cl.dotToStdout);
     }},
    {{"-init"}, "<file name>", G::inputOutput, {},
     "start from this tree (solution format, checked; never worsened)", A::word, {}, {},
     [](OptionCall& c) { c.program().init_name = c.word; }},
    {{"-trace"}, "", G::inputOutput, {}, "print trace lines on standard output", A::none, {}, {},
     [](OptionCall& c) { c.program().trace = true; }},
    {{"-progress"}, "", G::inputOutput, {}, "print a line on standard error for every lower tree found",
     A::none, {}, {}, [](OptionCall& c) { c.program().progress = true; }},
    {{"--help", "-help", "-h"}, "", G::inputOutput, {},
     "print this listing (every group but ablation) and exit; the words after it are not read", A::none, {}, {},
     [](OptionCall& c) { printListing(c, false); }},
    {{"--help-all"}, "", G::inputOutput, {}, "print the listing of every option, ablation included, and exit",
     A::none, {}, {}, [](OptionCall& c) { printListing(c, true); }},
    {{"--version"}, "", G::inputOutput, {}, "print the version and exit", A::none, {}, {},
     [](OptionCall& c) {
       c.program().exitStatus = 0;
       if (std::fprintf(c.out, "ranvik %s\n", RANVIK_VERSION) < 0 || std::fflush(c.out) != 0) {
         reportWriteError("standard output", c.err);
         c.program().exitStatus = 1;
       }
     }},

    // Time and runs.
    {{"-time"}, "<seconds>", G::timeAndRuns, fromFields(), "time limit in seconds of processor time", A::decimal, {},
     {field<&S::budget, &BudgetSettings::time_limit>()}, nullptr},
    {{"-wall"}, "<seconds>", G::timeAndRuns, fromFields("0", "none"),
     "wall-clock limit of the whole run in seconds since the program started, whatever the processor time; 0 for "
     "none",
     A::decimal, {}, {field<&S::budget, &BudgetSettings::wall_limit>()}, nullptr},
    // A run budget given, the engines count their work (countWork).
    {{"-runs"}, "<nb runs>", G::timeAndRuns, fromFields(),
     "run budget: the number of tree constructions made at most; given, the same seed gives the same tree",
     A::integer, {},
     {field<&S::budget, &BudgetSettings::nb_runs>(), fixed<&S::budget, &BudgetSettings::countWork, true>()}, nullptr},
    // The program's default seed is the calendar time (parseCommandLine's defaultSeed).
    {{"-s"}, "<number>", G::timeAndRuns, fromText("the current time"), "seed of the random generator", A::integer, {},
     {field<&S::budget, &BudgetSettings::seed>()}, nullptr},
    {{"-threads"}, "<n>", G::timeAndRuns, fromFields(),
     "searches run at once, one thread each, 0 to 1024; 0: one per available core", A::integer,
     {{0, kMaxThreads, "the number of threads must be within 0..1024"}},
     {field<&S::budget, &BudgetSettings::threads>()}, nullptr},

    // Methods.
    {{"-hybrid"}, "", G::methods, {},
     "greedy, separator and, on graphs of at least -nested_min vertices, nested dissection runs in turn, nested "
     "dissection taking more turns while its trees are the lowest (the default method)",
     A::none, {}, {fixed<&S::methods, &MethodSettings::algo, BuildMethod::hybrid>()}, nullptr},
    {{"-separe"}, "", G::methods, {}, "build trees by recursive vertex separators only", A::none, {},
     {fixed<&S::methods, &MethodSettings::algo, BuildMethod::separators>()}, nullptr},
    {{"-greedy"}, "", G::methods, {},
     "build trees greedily: remove a vertex with the most remaining connections (a run deeper than 777 levels "
     "fails)",
     A::none, {}, {fixed<&S::methods, &MethodSettings::algo, BuildMethod::greedy>()}, nullptr},
    {{"-auto"}, "", G::methods, {},
     "build trees only for the first half of the time limit (budget 10000 runs), then improve the best", A::none,
     {},
     {fixed<&S::methods, &MethodSettings::noSwapsInFirstRuns, true>(),
      fixed<&S::budget, &BudgetSettings::nb_runs, 10000>()},
     nullptr},
    {{"-no_improve"}, "", G::methods, {}, "do not improve the trees at all", A::none, {},
     {fixed<&S::improvement, &ImproveSettings::searchEjectionsInCriticalBranch, false>(),
      fixed<&S::improvement, &ImproveSettings::pullUpIndependentSubtrees, false>()},
     nullptr},
    {{"-no_pullup"}, "", G::methods, {}, "do not pull up subtrees that hold no neighbour of the deepest branch",
     A::none, {}, {fixed<&S::improvement, &ImproveSettings::pullUpIndependentSubtrees, false>()}, nullptr},
    {{"-no_swaps"}, "", G::methods, {}, "do not eject nodes from the critical (longest) branch", A::none, {},
     {fixed<&S::improvement, &ImproveSettings::searchEjectionsInCriticalBranch, false>()}, nullptr},
    {{"-no_exact"}, "", G::methods, {},
     "no exact search of small graphs and subtrees, no annealing, no stop at a proven optimum", A::none, {},
     {fixed<&S::methods, &MethodSettings::useExact, false>()}, nullptr},
    {{"-no_flow"}, "", G::methods, {}, "separators from the flush search only", A::none, {},
     {fixed<&S::methods, &MethodSettings::useFlow, false>()}, nullptr},
    {{"-no_nested"}, "", G::methods, {}, "no nested dissection runs (METIS's orderings) in the default method",
     A::none, {}, {fixed<&S::nested, &NestedSettings::useNested, false>()}, nullptr},

    // Tuning.
    {{"-sep_runs"}, "<nb runs>", G::tuning, fromFields(), "runs of the separator search per separator, at least 1",
     A::integer, {{1, INT_MAX, "the number of runs must be at least 1"}},
     {field<&S::separators, &SeparatorSettings::nbRunsSeparation>()}, nullptr},
    {{"-max_time_sep"}, "<seconds>", G::tuning, fromFields(), "time budget of one separator search", A::integer, {},
     {field<&S::separators, &SeparatorSettings::maxTimeSeparation>()}, nullptr},
    {{"-flushes"}, "<nb flushes>", G::tuning, fromFields(), "flushes per separator-search run, at least 1",
     A::integer, {{1, INT_MAX, "the number of flushes must be at least 1"}},
     {field<&S::separators, &SeparatorSettings::nbFlushes>()}, nullptr},
    {{"-per_choice_AB"}, "<per>", G::tuning, fromFields("-1", "0 up to 7600 vertices, 10 above"),
     "percent of flush steps that take a vertex of the sending side while the separator is not empty", A::integer, {},
     {field<&S::separators, &SeparatorSettings::perForceChoiceNotInC>()}, nullptr},
    {{"-per_chrand_C"}, "<per>", G::tuning, fromFields(), "percent of flush steps taking a random separator vertex",
     A::integer, {}, {field<&S::separators, &SeparatorSettings::perChooseInCAtRandom>()}, nullptr},
    // A side below 1 % or above 99 % of the set, or a smallest side above the
    // largest, admits no separation: the search would never end its first run.
    {{"-ratios"}, "<min> <max>", G::tuning, fromFields(),
     "smallest and largest side of a separation, in percent, each 1 to 99", A::twoIntegers,
     {{1, 99, "the smallest side must be between 1 and 99 percent"},
      {1, 99, "the largest side must be between 1 and 99 percent"}},
     {field<&S::separators, &SeparatorSettings::ratioMin>(), field<&S::separators, &SeparatorSettings::ratioMax>()},
     [](OptionCall& c) {
       setFields(c);
       if (c.value[0] > c.value[1])
         c.usage(2, "option -ratios: the smallest side " + std::to_string(c.value[0]) + " is above the largest " +
                        std::to_string(c.value[1]));
     }},
    {{"-threshold"}, "<per>", G::tuning, fromFields(), "percent by which a run may pass the lowest height so far",
     A::integer, {}, {field<&S::separators, &SeparatorSettings::depthThreshold>()}, nullptr},
    {{"-eval"}, "<mode>", G::tuning, fromFields(), "how the flush search scores a separator", A::integer, {},
     {field<&S::separators, &SeparatorSettings::modeEvalSeparator>()}, nullptr},
    {{"-tree_height_eval"}, "<x>", G::tuning, {}, "score separators by mode 1 with coefficient x / 100",
     A::integer, {},
     {fixed<&S::separators, &SeparatorSettings::modeEvalSeparator, 1>(),
      field<&S::separators, &SeparatorSettings::coeffHeightNbEdges>()},
     [](OptionCall& c) {
       c.s().separators.modeEvalSeparator = 1;
       c.s().separators.coeffHeightNbEdges = c.value[0] / 100.0;
     }},
    {{"-nested_min"}, "<n>", G::tuning, fromFields(), "nested dissection runs on graphs of n vertices or more",
     A::integer, {{0, INT_MAX, "the threshold must not be negative"}},
     {field<&S::nested, &NestedSettings::nestedMin>()}, nullptr},
    {{"-pendant_weights"}, "", G::tuning, {},
     "on the pendant-tree reduced graph, separations balance the vertices each core vertex holds with its forest",
     A::none, {}, {fixed<&S::nested, &NestedSettings::weighPendants, true>()}, nullptr},
    {{"-flow_min"}, "<n>", G::tuning, fromFields(), "sets of at least n vertices get the flow engine",
     A::integer, {{0, INT_MAX, "the threshold must not be negative"}},
     {field<&S::flow, &FlowSettings::flowMin>()}, nullptr},
    {{"-flow_small"}, "<mode>", G::tuning, fromFields(),
     "below -flow_min vertices, the separator runs that give every set to the flow engine: 0 none, 1 all, 2 every "
     "other one",
     A::integer, {{0, 2, "the mode must be 0, 1 or 2"}}, {field<&S::flow, &FlowSettings::flowSmall>()}, nullptr},
    {{"-flow_eval"}, "<mode>", G::tuning, fromFields(),
     "the flow engine's score: 1 a height estimate, 0 a ratio", A::integer,
     {{0, 1, "the mode must be 0 or 1"}}, {field<&S::flow, &FlowSettings::flowEval>()}, nullptr},
    {{"-anneal"}, "<percent>", G::tuning, fromFields(),
     "percent of the processor time for annealing elimination orders on graphs up to -anneal_max vertices, 0 to "
     "90; 0: off",
     A::integer, {{0, 90, "the share must be between 0 and 90"}},
     {field<&S::annealing, &AnnealSettings::annealShare>()}, nullptr},
    {{"-anneal_max"}, "<n>", G::tuning, fromFields(), "the annealing runs on graphs of at most n vertices",
     A::integer, {{0, INT_MAX, "the vertex count must not be negative"}},
     {field<&S::annealing, &AnnealSettings::annealMaxVertices>()}, nullptr},
    {{"-anneal_walk"}, "<moves>", G::tuning, fromFields(),
     "the annealing's walks last at most this many moves per vertex, 1 to 1000000", A::integer,
     {{1, 1000000, "the walk length must be between 1 and 1000000"}},
     {field<&S::annealing, &AnnealSettings::annealWalkMax>()}, nullptr},

    // Ablation: each switch gives back the behaviour before one change.
    {{"-flow_full_cap"}, "", G::ablation, {},
     "the flow engine gives up only past its whole cap, however unbalanced its cuts", A::none, {},
     {fixed<&S::ablation, &AblationSettings::flowEarlyGiveUp, false>()}, nullptr},
    {{"-no_hurry"}, "", G::ablation, {},
     "a late first tree is not hurried (full flushes, greedy runs to their end)", A::none, {},
     {fixed<&S::ablation, &AblationSettings::hurryFirstTree, false>()}, nullptr},
    {{"-no_pendant"}, "", G::ablation, {},
     "search the whole graph, not its 2-core with its pendant trees' heights", A::none, {},
     {fixed<&S::ablation, &AblationSettings::pendantTrees, false>()}, nullptr},
    {{"-fixed_rotation"}, "", G::ablation, {},
     "nested dissection keeps every third run even while its trees are the lowest", A::none, {},
     {fixed<&S::ablation, &AblationSettings::nestedFollowsBest, false>()}, nullptr},
    {{"-no_top_chain"}, "", G::ablation, {},
     "the exact search of small graphs does not re-solve below the best tree's top chain", A::none, {},
     {fixed<&S::ablation, &AblationSettings::topChainExact, false>()}, nullptr},
    {{"-exact_keep_share"}, "", G::ablation, {},
     "the exact search of small graphs keeps its whole share even while it cannot end in time", A::none, {},
     {fixed<&S::ablation, &AblationSettings::bottomUpYields, false>()}, nullptr},
    {{"-anneal_full_walks"}, "", G::ablation, {},
     "the annealing's walks keep 1000 moves per vertex; it stops when its share does not hold 4 of them", A::none,
     {}, {fixed<&S::ablation, &AblationSettings::annealShortWalks, false>()}, nullptr},
    {{"-anneal_keep_share"}, "", G::ablation, {},
     "the annealing keeps its share while the exact search of small graphs is predicted to settle the graph in "
     "time",
     A::none, {}, {fixed<&S::ablation, &AblationSettings::annealLends, false>()}, nullptr},
    {{"-no_minor_bounds"}, "", G::ablation, {},
     "no lower bounds from contracting the graph: the bottom-up decisions go to the whole graph at once", A::none,
     {}, {fixed<&S::ablation, &AblationSettings::minorBounds, false>()}, nullptr},
};

// The listings: the names and argument in a column of this width, then two
// spaces and the help, wrapped at kListingWidth columns.
constexpr size_t kNameColumn = 26;
constexpr size_t kListingWidth = 100;

const char* groupTitle(OptionGroup g) {
  switch (g) {
    case G::inputOutput: return "Input and output:";
    case G::timeAndRuns: return "Time and runs:";
    case G::methods: return "Methods:";
    case G::tuning: return "Tuning:";
    case G::ablation: return "Ablation (each switch gives back the behaviour before one change):";
  }
  return "";
}

void appendRow(std::string& listing, const OptionSpec& o) {
  std::string line = "  ";
  for (int k = 0; k < 3 && o.names[k] != nullptr; k++) line += std::string(k > 0 ? ", " : "") + o.names[k];
  if (*o.shown != '\0') line += std::string(" ") + o.shown;
  const size_t indent = 2 + kNameColumn + 2;
  if (line.size() + 2 > indent) {
    listing += line + "\n";
    line.clear();
  }
  line.resize(indent, ' ');
  std::string text = o.help;
  const std::string shown = shownDefault(o);
  if (!shown.empty()) text += " (default: " + shown + ")";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (line.size() > indent && line.size() + 1 + word.size() > kListingWidth) {
      listing += line + "\n";
      line.assign(indent, ' ');
    }
    if (line.size() > indent) line += ' ';
    line += word;
    at = end + 1;
  }
  listing += line + "\n";
}

const OptionSpec* findOption(std::string_view word) {
  for (const OptionSpec& o : kOptions)
    for (int k = 0; k < 3 && o.names[k] != nullptr; k++)
      if (word == o.names[k]) return &o;
  return nullptr;
}

// Reads the arguments of option o, named name, from the count words at words
// (the ones after its name) into the call and checks them; false after the
// usage error. Sets used to the number of words read.
bool readArguments(const OptionSpec& o, const char* name, const char* const* words, int count, OptionCall& call,
                   int& used) {
  // Reads words[k] as the integer argument k of the option, within its range.
  auto number = [&](int k) -> bool {
    const char* w = words[k];
    const IntegerRange& range = o.range[k];
    int& value = call.value[k];
    const Number r = parseInt(w, value);
    if (r == Number::notInteger) {
      call.usage(2, std::string("option ") + name + ": " + quotedWord(w) + " is not a whole decimal number");
      return false;
    }
    if (r == Number::outOfRange) {
      call.usage(2, std::string("option ") + name + ": " + quotedWord(w) + " out of range " +
                        std::to_string(range.lo) + ".." + std::to_string(range.hi));
      return false;
    }
    if (range.outside != nullptr && (value < range.lo || value > range.hi)) {
      call.usage(2, std::string("option ") + name + ": " + range.outside);
      return false;
    }
    return true;
  };
  used = 0;
  switch (o.argument) {
    case A::none:
      return true;
    case A::word:
    case A::integer:
    case A::decimal:
      if (count < 1) {
        call.usage(2, std::string("option ") + name + " needs an argument");
        return false;
      }
      used = 1;
      if (o.argument == A::word) call.word = words[0];
      if (o.argument == A::integer) return number(0);
      if (o.argument == A::decimal && !parseSeconds(words[0], call.seconds)) {
        call.usage(2, std::string("option ") + name + ": " + quotedWord(words[0]) + " is not a number");
        return false;
      }
      return true;
    case A::twoIntegers:
      if (count < 2) {
        call.usage(2, std::string("option ") + name + " needs two arguments");
        return false;
      }
      used = 2;
      return number(0) && number(1);
  }
  return true;
}

// Runs the action of option o on the call (the arguments read).
void act(const OptionSpec& o, OptionCall& call) {
  call.option = &o;
  if (o.action != nullptr)
    o.action(call);
  else
    setFields(call);
}

}  // namespace

std::span<const OptionSpec> optionTable() { return kOptions; }

const char* groupName(OptionGroup g) {
  switch (g) {
    case G::inputOutput: return "Input and output";
    case G::timeAndRuns: return "Time and runs";
    case G::methods: return "Methods";
    case G::tuning: return "Tuning";
    case G::ablation: return "Ablation";
  }
  return "";
}

bool programOnly(const OptionSpec& o) { return !o.sets[0].bound(); }

std::string shownDefault(const OptionSpec& o) {
  switch (o.shownDefault.from) {
    case ShownDefault::From::nothing: return "";
    case ShownDefault::From::text: return o.shownDefault.words;
    case ShownDefault::From::fields: break;
  }
  // The fields that take the argument, as a default-made Settings holds them.
  const Settings defaults;
  std::string shown;
  for (const SettingsField& f : o.sets)
    if (f.bound() && f.fixed == nullptr) shown += (shown.empty() ? "" : " ") + f.show(defaults);
  if (o.shownDefault.special != nullptr && shown == o.shownDefault.special) return o.shownDefault.words;
  return shown;
}

std::string defaultWord(const OptionSpec& o) {
  const std::string shown = shownDefault(o);
  if (!shown.empty() || programOnly(o) || o.argument != A::none) return shown;
  const Settings defaults;
  Settings given;
  OptionCall call(given, nullptr, nullptr, nullptr);
  act(o, call);
  return given == defaults ? "on" : "off";
}

std::string valuesText(const OptionSpec& o) {
  auto range = [](const IntegerRange& r) { return std::to_string(r.lo) + ".." + std::to_string(r.hi); };
  switch (o.argument) {
    case A::none:
    case A::word: return "";
    case A::integer: return range(o.range[0]);
    case A::twoIntegers: return range(o.range[0]) + " " + range(o.range[1]);
    case A::decimal: return "decimal seconds";
  }
  return "";
}

std::string helpListing(bool all) {
  std::string listing = "Usage: ranvik [options]   (the graph is read from standard input without -file)\n";
  for (OptionGroup g : {G::inputOutput, G::timeAndRuns, G::methods, G::tuning, G::ablation}) {
    if (g == G::ablation && !all) continue;
    listing += std::string("\n") + groupTitle(g) + "\n";
    for (const OptionSpec& o : kOptions)
      if (o.group == g) appendRow(listing, o);
  }
  if (!all) listing += "\nThe ablation switches, which give back the behaviour before a change: ranvik --help-all\n";
  return listing;
}

const std::string helpText = helpListing(false);

const OptionSpec* findOptionNamed(std::string_view name, const char** dashed) {
  for (const OptionSpec& o : kOptions)
    for (int k = 0; k < 3 && o.names[k] != nullptr; k++) {
      std::string_view n = o.names[k];
      n.remove_prefix(std::min(n.find_first_not_of('-'), n.size()));
      if (n != name) continue;
      if (dashed != nullptr) *dashed = o.names[k];
      return &o;
    }
  return nullptr;
}

std::string setOption(Settings& settings, std::string_view name, std::string_view value) {
  const char* dashed = nullptr;
  const OptionSpec* o = findOptionNamed(name, &dashed);
  if (o == nullptr) return "unknown option " + quotedWord(name);
  if (programOnly(*o))
    return std::string("option ") + dashed +
           " belongs to the program ranvik (its files and printing); the library takes only the solver's options";

  const std::string text(value);
  std::vector<std::string> words;
  switch (o->argument) {
    case A::none:
      if (text == "0" || text == "false") return "";
      if (!text.empty() && text != "1" && text != "true")
        return std::string("option ") + dashed +
               " is a switch: \"\", 1 or true gives it, 0 or false leaves it out, not " + quotedWord(text);
      break;
    case A::twoIntegers:
      for (size_t at = text.find_first_not_of(" \t"); at != std::string::npos; at = text.find_first_not_of(" \t", at)) {
        const size_t end = std::min(text.find_first_of(" \t", at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
      }
      if (words.size() > 2)
        return std::string("option ") + dashed + " takes two arguments, not " + std::to_string(words.size());
      break;
    default:
      if (!text.empty()) words.push_back(text);
      break;
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  OptionCall call(settings, nullptr, nullptr, nullptr);
  int used = 0;
  if (!readArguments(*o, dashed, argv.data(), static_cast<int>(argv.size()), call, used)) return call.fault;
  act(*o, call);
  return call.fault;
}

CommandLine parseCommandLine(int argc, const char* const* argv, uint64_t defaultSeed, std::FILE* out,
                             std::FILE* err) {
  CommandLine cl;
  cl.settings.budget.seed = defaultSeed;
  OptionCall call(cl.settings, &cl, out, err);

  for (int i = 1; i < argc; i++) {
    const char* w = argv[i];
    const OptionSpec* o = findOption(w);
    if (o == nullptr) {
      call.usage(2, "unknown option " + quotedWord(w));
      return cl;
    }
    int used = 0;
    if (!readArguments(*o, w, argv + i + 1, argc - i - 1, call, used)) return cl;
    i += used;
    act(*o, call);
    if (cl.exitStatus >= 0) return cl;
  }

  if (refuseOverwrites(cl, err)) return cl;

  if (cl.input != nullptr) {
    size_t pos = cl.file_name.rfind('/');
    cl.last_name = pos == std::string::npos ? cl.file_name : cl.file_name.substr(pos + 1);
  }
  return cl;
}

}  // namespace ranvik::detail
