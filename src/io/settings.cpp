// Command-line options: the option table, the parser and listings it drives.
#include "io/settings.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

enum class Number { ok, notInteger, outOfRange };

// A whole decimal integer with an optional sign, within the range of int.
Number parseInt(const char* word, int& value) {
  if (word == nullptr || *word == '\0') return Number::notInteger;
  const char* p = word;
  if (*p == '+' || *p == '-') p++;
  if (*p == '\0') return Number::notInteger;
  for (const char* q = p; *q; q++)
    if (*q < '0' || *q > '9') return Number::notInteger;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(word, &end, 10);
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return Number::outOfRange;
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

// What an option's action sees: the parse so far and the arguments read for it.
struct OptionCall {
  CommandLine& cl;
  std::FILE* out;
  std::FILE* err;
  const char* word = nullptr;  // the argument of a word option
  int value[2] = {0, 0};       // the arguments of an integer option
  double seconds = 0;          // the argument of a decimal option
  Settings& s() { return cl.settings; }
  // Prints the usage text, and why on err, and ends the parse with status.
  void usage(int status, const std::string& why) {
    std::fprintf(out, "%s\n", usageText);
    std::fflush(out);
    if (!why.empty()) std::fprintf(err, "ranvik: %s\n", why.c_str());
    cl.exitStatus = status;
  }
};

namespace {

using G = OptionGroup;
using A = OptionArgument;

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
  c.cl.exitStatus = 0;
  const std::string listing = helpListing(all);
  if (std::fputs(listing.c_str(), c.out) < 0 || std::fflush(c.out) != 0) {
    reportWriteError("standard output", c.err);
    c.cl.exitStatus = 1;
  }
}

static_assert(kMaxThreads == 1024, "the message of -threads names its range");

// Every option. Later options override earlier ones that set the same field;
// an action that refuses its argument ends the parse through usage.
constexpr OptionSpec kOptions[] = {
    // Input and output.
    {{"-file"}, "<file name>", G::inputOutput, "standard input", "read the graph from this file", A::word, {},
     [](OptionCall& c) {
       CommandLine& cl = c.cl;
       cl.file_name = c.word;
       if (cl.input != nullptr) std::fclose(cl.input);
       cl.input = openInput(cl.file_name.c_str());
       if (cl.input == nullptr) {
         std::fprintf(c.out, "unable to open file %s\n", printable(cl.file_name).c_str());
         c.usage(1, "cannot open '" + printable(cl.file_name) + "' for reading");
       }
     }},
    {{"-format"}, "<name>", G::inputOutput, "auto",
     "the input's format: auto (told by the content), gr, dimacs, metis, mtx or edges", A::word, {},
     [](OptionCall& c) {
       if (!graphFormatFromName(c.word, c.cl.format))
         c.usage(2, "option -format: " + quotedWord(c.word) +
                        " is not a format (auto, gr, dimacs, metis, mtx, edges)");
     }},
    {{"-save_solution"}, "<file name>", G::inputOutput, nullptr,
     "write the best tree to this file at the end; - writes it to standard output (the summary line then goes to "
     "standard error)",
     A::word, {},
     [](OptionCall& c) {
       CommandLine& cl = c.cl;
       if (openOutput(c, cl.solution_name, cl.fileSolution, cl.solutionToStdout)) c.cl.printSolution = true;
     }},
    {{"-no_solution"}, "", G::inputOutput, nullptr, "do not write the solution (cancels an earlier -save_solution)",
     A::none, {}, [](OptionCall& c) { c.cl.printSolution = false; }},
    {{"-save_order"}, "<file name>", G::inputOutput, nullptr,
     "write an elimination ordering of the best tree, one vertex per line, first eliminated first (children "
     "before parents); - writes it to standard output",
     A::word, {}, [](OptionCall& c) { openOutput(c, c.cl.order_name, c.cl.fileOrder, c.cl.orderToStdout); }},
    {{"-save_dot"}, "<file name>", G::inputOutput, nullptr,
     "write the best tree in Graphviz DOT; - writes it to standard output", A::word, {},
     [](OptionCall& c) { openOutput(c, c.cl.dot_name, c.cl.fileDot, c.cl.dotToStdout); }},
    {{"-init"}, "<file name>", G::inputOutput, nullptr,
     "start from this tree (solution format, checked; never worsened)", A::word, {},
     [](OptionCall& c) { c.cl.init_name = c.word; }},
    {{"-trace"}, "", G::inputOutput, nullptr, "print trace lines on standard output", A::none, {},
     [](OptionCall& c) { c.cl.trace = true; }},
    {{"-progress"}, "", G::inputOutput, nullptr, "print a line on standard error for every lower tree found",
     A::none, {}, [](OptionCall& c) { c.cl.progress = true; }},
    {{"--help", "-help", "-h"}, "", G::inputOutput, nullptr,
     "print this listing (every group but ablation) and exit; the words after it are not read", A::none, {},
     [](OptionCall& c) { printListing(c, false); }},
    {{"--help-all"}, "", G::inputOutput, nullptr, "print the listing of every option, ablation included, and exit",
     A::none, {}, [](OptionCall& c) { printListing(c, true); }},
    {{"--version"}, "", G::inputOutput, nullptr, "print the version and exit", A::none, {},
     [](OptionCall& c) {
       c.cl.exitStatus = 0;
       if (std::fprintf(c.out, "ranvik %s\n", RANVIK_VERSION) < 0 || std::fflush(c.out) != 0) {
         reportWriteError("standard output", c.err);
         c.cl.exitStatus = 1;
       }
     }},

    // Time and runs.
    {{"-time"}, "<seconds>", G::timeAndRuns, "30", "time limit in seconds of processor time", A::decimal, {},
     [](OptionCall& c) { c.s().budget.time_limit = c.seconds; }},
    {{"-wall"}, "<seconds>", G::timeAndRuns, "none",
     "wall-clock limit of the whole run in seconds since the program started, whatever the processor time; 0 for "
     "none",
     A::decimal, {}, [](OptionCall& c) { c.s().budget.wall_limit = c.seconds; }},
    {{"-runs"}, "<nb runs>", G::timeAndRuns, "100000",
     "run budget: the number of tree constructions made at most; given, the same seed gives the same tree",
     A::integer, {},
     [](OptionCall& c) {
       c.s().budget.nb_runs = c.value[0];
       c.s().budget.countWork = true;
     }},
    {{"-s"}, "<number>", G::timeAndRuns, "the current time", "seed of the random generator", A::integer, {},
     [](OptionCall& c) { c.s().budget.seed = static_cast<uint64_t>(static_cast<int64_t>(c.value[0])); }},
    {{"-threads"}, "<n>", G::timeAndRuns, "1",
     "searches run at once, one thread each, 0 to 1024; 0: one per available core", A::integer,
     {{0, kMaxThreads, "the number of threads must be within 0..1024"}},
     [](OptionCall& c) { c.s().budget.threads = c.value[0]; }},

    // Methods.
    {{"-hybrid"}, "", G::methods, nullptr, "alternate greedy runs and separator runs (the default method)", A::none,
     {}, [](OptionCall& c) { c.s().methods.algo = BuildMethod::hybrid; }},
    {{"-separe"}, "", G::methods, nullptr, "build trees by recursive vertex separators only", A::none, {},
     [](OptionCall& c) { c.s().methods.algo = BuildMethod::separators; }},
    {{"-greedy"}, "", G::methods, nullptr,
     "build trees greedily: remove a vertex with the most remaining connections", A::none, {},
     [](OptionCall& c) { c.s().methods.algo = BuildMethod::greedy; }},
    {{"-auto"}, "", G::methods, nullptr,
     "build trees only for the first half of the time limit (budget 10000 runs), then improve the best", A::none,
     {},
     [](OptionCall& c) {
       c.s().methods.noSwapsInFirstRuns = true;
       c.s().budget.nb_runs = 10000;
     }},
    {{"-no_improve"}, "", G::methods, nullptr, "do not improve the trees at all", A::none, {},
     [](OptionCall& c) {
       c.s().improvement.searchEjectionsInCriticalBranch = false;
       c.s().improvement.pullUpIndependentSubtrees = false;
     }},
    {{"-no_pullup"}, "", G::methods, nullptr, "do not pull up subtrees that hold no neighbour of the deepest branch",
     A::none, {}, [](OptionCall& c) { c.s().improvement.pullUpIndependentSubtrees = false; }},
    {{"-no_swaps"}, "", G::methods, nullptr, "do not eject nodes from the critical (longest) branch", A::none, {},
     [](OptionCall& c) { c.s().improvement.searchEjectionsInCriticalBranch = false; }},
    {{"-no_exact"}, "", G::methods, nullptr,
     "no exact search of small graphs and subtrees, no annealing, no stop at a proven optimum", A::none, {},
     [](OptionCall& c) { c.s().methods.useExact = false; }},
    {{"-no_flow"}, "", G::methods, nullptr, "separators from the flush search only", A::none, {},
     [](OptionCall& c) { c.s().methods.useFlow = false; }},
    {{"-no_nested"}, "", G::methods, nullptr, "no nested dissection runs (METIS's orderings) in the default method",
     A::none, {}, [](OptionCall& c) { c.s().nested.useNested = false; }},

    // Tuning.
    {{"-sep_runs"}, "<nb runs>", G::tuning, "30", "runs of the separator search per separator, at least 1",
     A::integer, {{1, INT_MAX, "the number of runs must be at least 1"}},
     [](OptionCall& c) { c.s().separators.nbRunsSeparation = c.value[0]; }},
    {{"-max_time_sep"}, "<seconds>", G::tuning, "30", "time budget of one separator search", A::integer, {},
     [](OptionCall& c) { c.s().separators.maxTimeSeparation = c.value[0]; }},
    {{"-flushes"}, "<nb flushes>", G::tuning, "101", "flushes per separator-search run, at least 1", A::integer,
     {{1, INT_MAX, "the number of flushes must be at least 1"}},
     [](OptionCall& c) { c.s().separators.nbFlushes = c.value[0]; }},
    {{"-per_choice_AB"}, "<per>", G::tuning, "0 up to 7600 vertices, 10 above",
     "percent of flush steps that take a vertex of the sending side while the separator is not empty", A::integer, {},
     [](OptionCall& c) { c.s().separators.perForceChoiceNotInC = c.value[0]; }},
    {{"-per_chrand_C"}, "<per>", G::tuning, "1",
     "percent of flush steps taking a random separator vertex", A::integer, {},
     [](OptionCall& c) { c.s().separators.perChooseInCAtRandom = c.value[0]; }},
    // A side below 1 % or above 99 % of the set, or a smallest side above the
    // largest, admits no separation: the search would never end its first run.
    {{"-ratios"}, "<min> <max>", G::tuning, "5 55",
     "smallest and largest side of a separation, in percent, each 1 to 99", A::twoIntegers,
     {{1, 99, "the smallest side must be between 1 and 99 percent"},
      {1, 99, "the largest side must be between 1 and 99 percent"}},
     [](OptionCall& c) {
       c.s().separators.ratioMin = c.value[0];
       c.s().separators.ratioMax = c.value[1];
       if (c.value[0] > c.value[1])
         c.usage(2, "option -ratios: the smallest side " + std::to_string(c.value[0]) + " is above the largest " +
                        std::to_string(c.value[1]));
     }},
    {{"-threshold"}, "<per>", G::tuning, "1", "percent by which a run may pass the lowest height so far",
     A::integer, {}, [](OptionCall& c) { c.s().separators.depthThreshold = c.value[0]; }},
    {{"-eval"}, "<mode>", G::tuning, "2", "how the flush search scores a separator", A::integer, {},
     [](OptionCall& c) { c.s().separators.modeEvalSeparator = c.value[0]; }},
    {{"-tree_height_eval"}, "<x>", G::tuning, nullptr, "score separators by mode 1 with coefficient x / 100",
     A::integer, {},
     [](OptionCall& c) {
       c.s().separators.modeEvalSeparator = 1;
       c.s().separators.coeffHeightNbEdges = c.value[0] / 100.0;
     }},
    {{"-nested_min"}, "<n>", G::tuning, "1000", "nested dissection runs on graphs of n vertices or more",
     A::integer, {{0, INT_MAX, "the threshold must not be negative"}},
     [](OptionCall& c) { c.s().nested.nestedMin = c.value[0]; }},
    {{"-pendant_weights"}, "", G::tuning, nullptr,
     "on the pendant-tree reduced graph, separations balance the vertices each core vertex holds with its forest",
     A::none, {}, [](OptionCall& c) { c.s().nested.weighPendants = true; }},
    {{"-flow_min"}, "<n>", G::tuning, "1000", "sets of at least n vertices get the flow engine",
     A::integer, {{0, INT_MAX, "the threshold must not be negative"}},
     [](OptionCall& c) { c.s().flow.flowMin = c.value[0]; }},
    {{"-flow_small"}, "<mode>", G::tuning, "2",
     "below -flow_min vertices, the separator runs that give every set to the flow engine: 0 none, 1 all, 2 every "
     "other one",
     A::integer, {{0, 2, "the mode must be 0, 1 or 2"}},
     [](OptionCall& c) { c.s().flow.flowSmall = static_cast<FlowSmall>(c.value[0]); }},
    {{"-flow_eval"}, "<mode>", G::tuning, "1",
     "the flow engine's score: 1 a height estimate, 0 a ratio", A::integer,
     {{0, 1, "the mode must be 0 or 1"}},
     [](OptionCall& c) { c.s().flow.flowEval = static_cast<FlowScore>(c.value[0]); }},
    {{"-anneal"}, "<percent>", G::tuning, "25",
     "percent of the processor time for annealing elimination orders on graphs up to -anneal_max vertices, 0 to "
     "90; 0: off",
     A::integer, {{0, 90, "the share must be between 0 and 90"}},
     [](OptionCall& c) { c.s().annealing.annealShare = c.value[0]; }},
    {{"-anneal_max"}, "<n>", G::tuning, "8000", "the annealing runs on graphs of at most n vertices", A::integer,
     {{0, INT_MAX, "the vertex count must not be negative"}},
     [](OptionCall& c) { c.s().annealing.annealMaxVertices = c.value[0]; }},
    {{"-anneal_walk"}, "<moves>", G::tuning, "10000",
     "the annealing's walks last at most this many moves per vertex, 1 to 1000000", A::integer,
     {{1, 1000000, "the walk length must be between 1 and 1000000"}},
     [](OptionCall& c) { c.s().annealing.annealWalkMax = c.value[0]; }},

    // Ablation: each switch gives back the behaviour before one change.
    {{"-flow_full_cap"}, "", G::ablation, nullptr,
     "the flow engine gives up only past its whole cap, however unbalanced its cuts", A::none, {},
     [](OptionCall& c) { c.s().ablation.flowEarlyGiveUp = false; }},
    {{"-no_hurry"}, "", G::ablation, nullptr,
     "a late first tree is not hurried (full flushes, greedy runs to their end)", A::none, {},
     [](OptionCall& c) { c.s().ablation.hurryFirstTree = false; }},
    {{"-no_pendant"}, "", G::ablation, nullptr,
     "search the whole graph, not its 2-core with its pendant trees' heights", A::none, {},
     [](OptionCall& c) { c.s().ablation.pendantTrees = false; }},
    {{"-fixed_rotation"}, "", G::ablation, nullptr,
     "nested dissection keeps every third run even while its trees are the lowest", A::none, {},
     [](OptionCall& c) { c.s().ablation.nestedFollowsBest = false; }},
    {{"-no_top_chain"}, "", G::ablation, nullptr,
     "the exact search of small graphs does not re-solve below the best tree's top chain", A::none, {},
     [](OptionCall& c) { c.s().ablation.topChainExact = false; }},
    {{"-exact_keep_share"}, "", G::ablation, nullptr,
     "the exact search of small graphs keeps its whole share even while it cannot end in time", A::none, {},
     [](OptionCall& c) { c.s().ablation.bottomUpYields = false; }},
    {{"-anneal_full_walks"}, "", G::ablation, nullptr,
     "the annealing's walks keep 1000 moves per vertex; it stops when its share does not hold 4 of them", A::none,
     {}, [](OptionCall& c) { c.s().ablation.annealShortWalks = false; }},
    {{"-anneal_keep_share"}, "", G::ablation, nullptr,
     "the annealing keeps its share while the exact search of small graphs is predicted to settle the graph in "
     "time",
     A::none, {}, [](OptionCall& c) { c.s().ablation.annealLends = false; }},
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
  if (o.shownDefault != nullptr) text += std::string(" (default: ") + o.shownDefault + ")";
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

const OptionSpec* findOption(const char* word) {
  for (const OptionSpec& o : kOptions)
    for (int k = 0; k < 3 && o.names[k] != nullptr; k++)
      if (std::strcmp(word, o.names[k]) == 0) return &o;
  return nullptr;
}

}  // namespace

std::span<const OptionSpec> optionTable() { return kOptions; }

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

CommandLine parseCommandLine(int argc, const char* const* argv, uint64_t defaultSeed, std::FILE* out,
                             std::FILE* err) {
  CommandLine cl;
  cl.settings.budget.seed = defaultSeed;
  OptionCall call{cl, out, err};

  int i = 1;
  // Reads the next word as the integer argument of option opt, within range;
  // false after a usage error.
  auto number = [&](const char* opt, int& value, const IntegerRange& range) -> bool {
    const char* w = argv[++i];
    const Number r = parseInt(w, value);
    if (r == Number::notInteger) {
      call.usage(2, std::string("option ") + opt + ": " + quotedWord(w) + " is not a whole decimal number");
      return false;
    }
    if (r == Number::outOfRange) {
      call.usage(2, std::string("option ") + opt + ": " + quotedWord(w) + " out of range " +
                        std::to_string(range.lo) + ".." + std::to_string(range.hi));
      return false;
    }
    if (range.outside != nullptr && (value < range.lo || value > range.hi)) {
      call.usage(2, std::string("option ") + opt + ": " + range.outside);
      return false;
    }
    return true;
  };

  for (; i < argc; i++) {
    const char* w = argv[i];
    const OptionSpec* o = findOption(w);
    if (o == nullptr) {
      call.usage(2, "unknown option " + quotedWord(w));
      return cl;
    }
    switch (o->argument) {
      case A::none:
        break;
      case A::word:
        if (i + 1 >= argc) {
          call.usage(2, std::string("option ") + w + " needs an argument");
          return cl;
        }
        call.word = argv[++i];
        break;
      case A::integer:
        if (i + 1 >= argc) {
          call.usage(2, std::string("option ") + w + " needs an argument");
          return cl;
        }
        if (!number(w, call.value[0], o->range[0])) return cl;
        break;
      case A::decimal:
        if (i + 1 >= argc) {
          call.usage(2, std::string("option ") + w + " needs an argument");
          return cl;
        }
        if (!parseSeconds(argv[++i], call.seconds)) {
          call.usage(2, std::string("option ") + w + ": " + quotedWord(argv[i]) + " is not a number");
          return cl;
        }
        break;
      case A::twoIntegers:
        if (i + 2 >= argc) {
          call.usage(2, std::string("option ") + w + " needs two arguments");
          return cl;
        }
        if (!number(w, call.value[0], o->range[0]) || !number(w, call.value[1], o->range[1])) return cl;
        break;
    }
    o->action(call);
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
