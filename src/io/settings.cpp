// Command-line options, the settings they fill, the stop signal and the processor clock.
#include "io/settings.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/messages.h"

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler writes the stop flag");

extern "C" void term(int) { stopSignal.store(1, std::memory_order_relaxed); }

// The handler restarts the system calls it interrupts: a signal while the graph
// is still arriving, while a FIFO is being opened or while the tree is being
// written must not turn into a read, open or write error.
void installStopHandler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sa_handler = term;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

namespace {

int64_t microseconds(clockid_t clock) {
  struct timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

int64_t processorClock() { return microseconds(CLOCK_THREAD_CPUTIME_ID); }
int64_t processorClockNanoseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
int64_t processCpuClock() { return microseconds(CLOCK_PROCESS_CPUTIME_ID); }
int64_t wallClock() { return microseconds(CLOCK_MONOTONIC); }

const char* const usageText =
    "Usage :: ./ranvik [-file <file name>] [-greedy] [-separe] [-runs <nb runs>] [-s <number>] [-trace] "
    "\\[-save_solution <file name>] [-no_solution] [-no_improve] [-no_pullup] [-no_swaps]"
    "\\[-sep_runs <nb runs>] [-max_time_sep <duration>] [-flushes <nb flushes>] "
    "\\[-per_choice_AB <per>] [-per_chrand_C <per>] "
    "\\[-ratios <min> <max>] [-threshold <per>] [-eval <mode>] "
    "\\[-greedy] [-separe]";

const char* const helpText =
    "Usage: ranvik [options]   (the graph is read from standard input without -file)\n"
    "Options:\n"
    "  -file <file name>           read the graph from this file\n"
    "  -format <name>              the input's format: auto (the default: told by the content), gr, dimacs, metis, mtx\n"
    "  -time <seconds>             time limit in seconds of processor time (default 30)\n"
    "  -runs <nb runs>             run budget: the number of tree constructions made at most (default 100000)\n"
    "  -s <number>                 seed of the random generator (default: the current time)\n"
    "  -separe                     build trees by recursive vertex separators only\n"
    "  -greedy                     build trees greedily: remove a vertex with the most remaining connections\n"
    "  -hybrid                     alternate greedy runs and separator runs (the default method)\n"
    "  -auto                       build trees only for the first half of the time limit, then improve the best\n"
    "  -trace                      print trace lines on standard output\n"
    "  -save_solution <file name>  write the best tree to this file at the end\n"
    "  -save_solution -            write the best tree to standard output (the summary line goes to standard error)\n"
    "  -threads <n>                searches run at once, one thread each (default 1; 0: one per available core)\n"
    "  -progress                   print a line on standard error for every lower tree found\n"
    "  -no_solution                do not write the solution (cancels an earlier -save_solution)\n"
    "  -save_order <file name>     write an elimination ordering of the best tree, one vertex per line, first\n"
    "                              eliminated first (children before parents)\n"
    "  -save_dot <file name>       write the best tree in Graphviz DOT\n"
    "  -init <file name>           start from this tree (solution format, checked; never worsened)\n"
    "  -no_improve                 do not improve the trees at all\n"
    "  -no_pullup                  do not pull up subtrees that hold no neighbour of the deepest branch\n"
    "  -no_swaps                   do not eject nodes from the critical (longest) branch\n"
    "  -sep_runs <nb runs>         runs of the separator search per separator, at least 1 (default 30)\n"
    "  -max_time_sep <seconds>     time budget of one separator search (default 30)\n"
    "  -flushes <nb flushes>       flushes per separator-search run, at least 1 (default 101)\n"
    "  -per_choice_AB <per>        chance in percent that a flush step takes its vertex from the sending side\n"
    "  -per_chrand_C <per>         chance in percent that a flush step takes a random separator vertex (default 1)\n"
    "  -ratios <min> <max>         smallest and largest side of a separation, in percent, 1 to 99 (default 5 55)\n"
    "  -threshold <per>            percentage by which a run may exceed the lowest height so far (default 1)\n"
    "  -eval <mode>                how a separator is scored (default 2)\n"
    "  -tree_height_eval <x>       score separators by mode 1 with coefficient x / 100\n"
    "  -flow_min <n>               sets of at least n vertices get separators from the flow engine (default 1000)\n"
    "  -flow_small <mode>          a graph below -flow_min vertices: separator runs whose every set gets the flow engine,\n"
    "                              0 none, 1 all, 2 every other one (default 2)\n"
    "  -no_flow                    separators from the flush search only\n"
    "  -flow_eval <mode>           how the flow engine scores its candidates: 1 height estimate, 0 ratio (default 1)\n"
    "  -flow_full_cap              the flow engine gives up only past its whole cap, however unbalanced its cuts\n"
    "  -no_hurry                   a late first tree is not hurried (full flushes, greedy runs to their end)\n"
    "  -no_pendant                 search the whole graph, not its 2-core with its pendant trees' heights\n"
    "  -no_top_chain               the exact search of small graphs does not re-solve below the best tree's top chain\n"
    "  -exact_keep_share           the exact search of small graphs keeps its whole share even while it cannot end in time\n"
    "  -anneal <percent>           percent of the processor time for the annealing of elimination orders on graphs of at\n"
    "                              most -anneal_max vertices, 0 to 90 (default 25; 0 turns it off)\n"
    "  -anneal_max <n>             the annealing runs on graphs of at most n vertices (default 8000)\n"
    "  -anneal_walk <moves>        the annealing's walks last at most this many moves per vertex, 1 to 1000000\n"
    "                              (default 10000)\n"
    "  -anneal_full_walks          the annealing's walks keep 1000 moves per vertex; it stops when its share does not\n"
    "                              hold 4 of them\n"
    "  -anneal_keep_share          the annealing keeps its share while the exact search of small graphs is predicted to\n"
    "                              settle the graph in time\n"
    "  -no_exact                   no exact search of small graphs and subtrees, no annealing, no stop at a proven optimum\n"
    "  --help, -help, -h           print this listing and exit\n";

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

// The solution file, created if missing but not emptied: nothing of a previous
// solution is lost before the command line and the graph have been read.
std::FILE* openSolution(const char* name) {
  int fd = openAboveStandardStreams(name, O_WRONLY | O_CREAT);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) ::close(fd);
  return f;
}

// Whether the solution stream is a regular file that is also the input stream:
// emptying it would destroy the graph before it is read. Compared by device and
// inode, so another name, a symbolic or a hard link are seen through.
bool solutionIsInput(std::FILE* solution, int inputFd) {
  struct stat so, in;
  return ::fstat(::fileno(solution), &so) == 0 && S_ISREG(so.st_mode) && ::fstat(inputFd, &in) == 0 &&
         so.st_dev == in.st_dev && so.st_ino == in.st_ino;
}

// Whether the solution stream is standard output itself (/dev/stdout, or the
// file that standard output was redirected to, compared by device and inode):
// written through two streams, the summary line and the tree would overwrite or
// interleave with each other. A device that keeps no position and no order (a
// character device other than a terminal, such as /dev/null) is left as it is.
bool solutionIsStandardOutput(std::FILE* solution) {
  struct stat so, out;
  const int fd = ::fileno(solution);
  if (::fstat(fd, &so) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
  if (so.st_dev != out.st_dev || so.st_ino != out.st_ino) return false;
  return !S_ISCHR(so.st_mode) || ::isatty(fd) == 1;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, uint64_t defaultSeed, std::FILE* out,
                             std::FILE* err) {
  CommandLine cl;
  Settings& s = cl.settings;
  s.seed = defaultSeed;

  auto usage = [&](int status, const std::string& why) {
    std::fprintf(out, "%s\n", usageText);
    std::fflush(out);
    if (!why.empty()) std::fprintf(err, "ranvik: %s\n", why.c_str());
    cl.exitStatus = status;
  };

  int i = 1;
  // Reads the numeric argument of option opt into value; false after a usage error.
  // lowest and highest bound the values the option admits, for the message on a
  // value beyond the range of int.
  auto number = [&](const char* opt, int& value, int lowest = INT_MIN, int highest = INT_MAX) -> bool {
    if (i + 1 >= argc) {
      usage(2, std::string("option ") + opt + " needs an argument");
      return false;
    }
    const char* w = argv[++i];
    const Number r = parseInt(w, value);
    if (r == Number::notInteger) {
      usage(2, std::string("option ") + opt + ": " + quotedWord(w) + " is not a whole decimal number");
      return false;
    }
    if (r == Number::outOfRange) {
      usage(2, std::string("option ") + opt + ": " + quotedWord(w) + " out of range " + std::to_string(lowest) +
                   ".." + std::to_string(highest));
      return false;
    }
    return true;
  };
  // The same for an option whose value must lie within lo .. hi; why says so on a value outside.
  auto numberWithin = [&](const char* opt, int& value, int lo, int hi, const std::string& why) -> bool {
    if (!number(opt, value, lo, hi)) return false;
    if (value >= lo && value <= hi) return true;
    usage(2, std::string("option ") + opt + ": " + why);
    return false;
  };

  for (; i < argc; i++) {
    const char* w = argv[i];
    if (std::strcmp(w, "-file") == 0) {
      if (i + 1 >= argc) {
        usage(2, "option -file needs an argument");
        return cl;
      }
      cl.file_name = argv[++i];
      if (cl.input != nullptr) std::fclose(cl.input);
      cl.input = openInput(cl.file_name.c_str());
      if (cl.input == nullptr) {
        std::fprintf(out, "unable to open file %s\n", printable(cl.file_name).c_str());
        usage(1, "cannot open '" + printable(cl.file_name) + "' for reading");
        return cl;
      }
    } else if (std::strcmp(w, "-format") == 0) {
      if (i + 1 >= argc) {
        usage(2, "option -format needs an argument");
        return cl;
      }
      const char* name = argv[++i];
      if (!graphFormatFromName(name, cl.format)) {
        usage(2, "option -format: " + quotedWord(name) + " is not a format (auto, gr, dimacs, metis, mtx)");
        return cl;
      }
    } else if (std::strcmp(w, "-save_order") == 0 || std::strcmp(w, "-save_dot") == 0) {
      if (i + 1 >= argc) {
        usage(2, std::string("option ") + w + " needs an argument");
        return cl;
      }
      (w[6] == 'o' ? cl.order_name : cl.dot_name) = argv[++i];
    } else if (std::strcmp(w, "-init") == 0) {
      if (i + 1 >= argc) {
        usage(2, "option -init needs an argument");
        return cl;
      }
      cl.init_name = argv[++i];
    } else if (std::strcmp(w, "-save_solution") == 0) {
      if (i + 1 >= argc) {
        usage(2, "option -save_solution needs an argument");
        return cl;
      }
      cl.solution_name = argv[++i];
      if (cl.fileSolution != nullptr && !cl.solutionToStdout) std::fclose(cl.fileSolution);
      cl.solutionToStdout = cl.solution_name == "-";
      cl.fileSolution = cl.solutionToStdout ? stdout : openSolution(cl.solution_name.c_str());
      if (cl.fileSolution == nullptr) {
        std::fprintf(out, "Output abandoned :: unable to open file %s\n", printable(cl.solution_name).c_str());
        usage(1, "cannot open '" + printable(cl.solution_name) + "' for writing");
        return cl;
      }
      if (!cl.solutionToStdout && solutionIsStandardOutput(cl.fileSolution)) {
        std::fclose(cl.fileSolution);
        cl.fileSolution = stdout;
        cl.solutionToStdout = true;
      }
      s.printSolution = 1;
    } else if (std::strcmp(w, "--help") == 0 || std::strcmp(w, "-help") == 0 || std::strcmp(w, "-h") == 0) {
      cl.exitStatus = 0;
      if (std::fputs(helpText, out) < 0 || std::fflush(out) != 0) {
        reportWriteError("standard output", err);
        cl.exitStatus = 1;
      }
      return cl;
    } else if (std::strcmp(w, "-auto") == 0) {
      s.noSwapsInFirstRuns = 1;
      s.nb_runs = 10000;
    } else if (std::strcmp(w, "-runs") == 0) {
      if (!number(w, s.nb_runs)) return cl;
      s.countWork = 1;
    } else if (std::strcmp(w, "-s") == 0) {
      int seed;
      if (!number(w, seed)) return cl;
      s.seed = static_cast<uint64_t>(static_cast<int64_t>(seed));
    } else if (std::strcmp(w, "-time") == 0) {
      if (!number(w, s.time_limit)) return cl;
    } else if (std::strcmp(w, "-threads") == 0) {
      if (!numberWithin(w, s.threads, 0, kMaxThreads,
                        "the number of threads must be within 0.." + std::to_string(kMaxThreads)))
        return cl;
    } else if (std::strcmp(w, "-progress") == 0) {
      s.progress = 1;
    } else if (std::strcmp(w, "-trace") == 0) {
      s.trace = 1;
    } else if (std::strcmp(w, "-no_solution") == 0) {
      s.printSolution = 0;
    } else if (std::strcmp(w, "-no_improve") == 0) {
      s.searchEjectionsInCriticalBranch = 0;
      s.pullUpIndependentSubtrees = 0;
    } else if (std::strcmp(w, "-no_pullup") == 0) {
      s.pullUpIndependentSubtrees = 0;
    } else if (std::strcmp(w, "-no_swaps") == 0) {
      s.searchEjectionsInCriticalBranch = 0;
    } else if (std::strcmp(w, "-sep_runs") == 0) {
      if (!numberWithin(w, s.nbRunsSeparation, 1, INT_MAX, "the number of runs must be at least 1")) return cl;
    } else if (std::strcmp(w, "-max_time_sep") == 0) {
      if (!number(w, s.maxTimeSeparation)) return cl;
    } else if (std::strcmp(w, "-per_choice_AB") == 0) {
      if (!number(w, s.perForceChoiceNotInC)) return cl;
    } else if (std::strcmp(w, "-per_chrand_C") == 0) {
      if (!number(w, s.perChooseInCAtRandom)) return cl;
    } else if (std::strcmp(w, "-flushes") == 0) {
      if (!numberWithin(w, s.nbFlushes, 1, INT_MAX, "the number of flushes must be at least 1")) return cl;
    } else if (std::strcmp(w, "-ratios") == 0) {
      if (i + 2 >= argc) {
        usage(2, "option -ratios needs two arguments");
        return cl;
      }
      // A side below 1 % or above 99 % of the set, or a smallest side above the
      // largest, admits no separation: the search would never end its first run.
      if (!numberWithin(w, s.ratioMin, 1, 99, "the smallest side must be between 1 and 99 percent")) return cl;
      if (!numberWithin(w, s.ratioMax, 1, 99, "the largest side must be between 1 and 99 percent")) return cl;
      if (s.ratioMin > s.ratioMax) {
        usage(2, "option -ratios: the smallest side " + std::to_string(s.ratioMin) + " is above the largest " +
                     std::to_string(s.ratioMax));
        return cl;
      }
    } else if (std::strcmp(w, "-threshold") == 0) {
      if (!number(w, s.depthThreshold)) return cl;
    } else if (std::strcmp(w, "-eval") == 0) {
      if (!number(w, s.modeEvalSeparator)) return cl;
    } else if (std::strcmp(w, "-tree_height_eval") == 0) {
      int x;
      if (!number(w, x)) return cl;
      s.modeEvalSeparator = 1;
      s.coeffHeightNbEdges = x / 100.0;
    } else if (std::strcmp(w, "-greedy") == 0) {
      s.algo = 1;
    } else if (std::strcmp(w, "-separe") == 0) {
      s.algo = 0;
    } else if (std::strcmp(w, "-hybrid") == 0) {
      s.algo = 2;
    } else if (std::strcmp(w, "-no_exact") == 0) {
      s.useExact = 0;
    } else if (std::strcmp(w, "-flow_small") == 0) {
      if (!numberWithin(w, s.flowSmall, 0, 2, "the mode must be 0, 1 or 2")) return cl;
    } else if (std::strcmp(w, "-flow_min") == 0) {
      if (!numberWithin(w, s.flowMin, 0, INT_MAX, "the threshold must not be negative")) return cl;
    } else if (std::strcmp(w, "-no_flow") == 0) {
      s.useFlow = 0;
    } else if (std::strcmp(w, "-flow_full_cap") == 0) {
      s.flowEarlyGiveUp = 0;
    } else if (std::strcmp(w, "-no_hurry") == 0) {
      s.hurryFirstTree = 0;
    } else if (std::strcmp(w, "-no_pendant") == 0) {
      s.pendantTrees = 0;
    } else if (std::strcmp(w, "-anneal") == 0) {
      if (!numberWithin(w, s.annealShare, 0, 90, "the share must be between 0 and 90")) return cl;
    } else if (std::strcmp(w, "-no_top_chain") == 0) {
      s.topChainExact = 0;
    } else if (std::strcmp(w, "-exact_keep_share") == 0) {
      s.bottomUpYields = 0;
    } else if (std::strcmp(w, "-anneal_max") == 0) {
      if (!numberWithin(w, s.annealMaxVertices, 0, INT_MAX, "the vertex count must not be negative")) return cl;
    } else if (std::strcmp(w, "-anneal_walk") == 0) {
      if (!numberWithin(w, s.annealWalkMax, 1, 1000000, "the walk length must be between 1 and 1000000")) return cl;
    } else if (std::strcmp(w, "-anneal_full_walks") == 0) {
      s.annealShortWalks = 0;
    } else if (std::strcmp(w, "-anneal_keep_share") == 0) {
      s.annealLends = 0;
    } else if (std::strcmp(w, "-flow_eval") == 0) {
      if (!numberWithin(w, s.flowEval, 0, 1, "the mode must be 0 or 1")) return cl;
    } else {
      usage(2, "unknown option " + quotedWord(w));
      return cl;
    }
  }

  const int inputFd = cl.input != nullptr ? ::fileno(cl.input) : STDIN_FILENO;
  if (cl.fileSolution != nullptr && !cl.solutionToStdout && solutionIsInput(cl.fileSolution, inputFd)) {
    const std::string input = cl.input != nullptr ? "the input file '" + printable(cl.file_name) + "'"
                                                  : std::string("the input read on standard input");
    std::fprintf(err, "ranvik: refusing to write the solution to '%s': it is %s\n",
                 printable(cl.solution_name).c_str(), input.c_str());
    cl.exitStatus = 1;
    return cl;
  }

  if (cl.input != nullptr) {
    size_t pos = cl.file_name.rfind('/');
    cl.last_name = pos == std::string::npos ? cl.file_name : cl.file_name.substr(pos + 1);
  }
  return cl;
}
