// Command-line options, the settings they fill, the stop signal and the processor clock.
#include "settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

// The type volatile sig_atomic_t lets a handler store the flag while ordinary code polls it: the
// store cannot be seen half done, and reads are not optimised away.
volatile std::sig_atomic_t stopSignal = 0;

// Only stores the flag, since little else is allowed inside a signal handler; the program has to
// poll it to stop.
extern "C" void term(int) { stopSignal = 1; }

void installStopHandler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sa_handler = term;
  sigemptyset(&sa.sa_mask);
  // Without SA_RESTART, a blocking system call interrupted by one of these signals may fail with
  // EINTR instead of resuming.
  sa.sa_flags = 0;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

// Sums the processor time of all threads and stands still while the process sleeps, so it is no
// measure of elapsed time. Nanoseconds are truncated: 2 s and 1999 ns give 2000001.
int64_t processorClock() {
  struct timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

const char* const usageText =
    "Usage :: ./ranvik [-file <file name>] [-greedy] [-separe] [-runs <nb runs>] [-s <number>] [-trace] "
    "\\[-save_solution <file name>] [-no_solution] [-no_improve] [-no_pullup] [-no_swaps]"
    "\\[-sep_runs <nb runs>] [-max_time_sep <duration>] [-flushes <nb flushes>] "
    "\\[-per_choice_AB <per>] [-per_chrand_C <per>] "
    "\\[-ratios <min> <max>] [-threshold <per>] [-eval <mode>] "
    "\\[-greedy] [-separe]";

namespace {

// A whole decimal integer with an optional sign, within the range of int.
bool parseInt(const char* word, int& value) {
  if (word == nullptr || *word == '\0') return false;
  const char* p = word;
  if (*p == '+' || *p == '-') p++;
  if (*p == '\0') return false;
  // strtol alone would skip leading blanks and stop quietly at the first other character, so " 7"
  // and "12x" are refused here.
  for (const char* q = p; *q; q++)
    if (*q < '0' || *q > '9') return false;
  // strtol sets errno on overflow but never clears it, so an older ERANGE would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(word, &end, 10);
  // Where long has 64 bits, 3000000000 converts without ERANGE and only the comparison with
  // INT_MAX refuses it.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX || *end != '\0') return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

// Makes one pass from left to right, so of conflicting options the last one wins. The first error
// ends the pass; streams opened before it stay open in the returned record, which leaves closing
// them to the caller.
CommandLine parseCommandLine(int argc, const char* const* argv, uint64_t defaultSeed, std::FILE* out,
                             std::FILE* err) {
  CommandLine cl;
  Settings& s = cl.settings;
  s.seed = defaultSeed;

  // Status 2 marks a malformed command line, 1 a file that cannot be opened. Flushing out first
  // keeps the usage text ahead of the err line when both go to the same place.
  auto usage = [&](int status, const std::string& why) {
    std::fprintf(out, "%s\n", usageText);
    std::fflush(out);
    if (!why.empty()) std::fprintf(err, "ranvik: %s\n", why.c_str());
    cl.exitStatus = status;
  };

  // Shared with number(), which moves it onto the argument; the loop's own increment then steps
  // past that.
  int i = 1;
  // Reads the numeric argument of option opt into value; false after a usage error.
  auto number = [&](const char* opt, int& value) -> bool {
    if (i + 1 >= argc) {
      usage(2, std::string("option ") + opt + " needs an argument");
      return false;
    }
    // The next word is taken even when it starts with a dash: "-s -5" gives -5, while "-runs
    // -trace" fails as not a number.
    const char* w = argv[++i];
    if (!parseInt(w, value)) {
      usage(2, std::string("option ") + opt + ": '" + w + "' is not a whole decimal number");
      return false;
    }
    return true;
  };

  for (; i < argc; i++) {
    const char* w = argv[i];
    if (std::strcmp(w, "-file") == 0) {
      if (i + 1 >= argc) {
        usage(2, "option -file needs an argument");
        return cl;
      }
      cl.file_name = argv[++i];
      // A repeated -file replaces the earlier stream, which would leak if it were not closed here.
      if (cl.input != nullptr) std::fclose(cl.input);
      cl.input = std::fopen(cl.file_name.c_str(), "r");
      if (cl.input == nullptr) {
        std::fprintf(out, "unable to open file %s\n", cl.file_name.c_str());
        usage(1, "cannot open '" + cl.file_name + "' for reading");
        return cl;
      }
    } else if (std::strcmp(w, "-save_solution") == 0) {
      if (i + 1 >= argc) {
        usage(2, "option -save_solution needs an argument");
        return cl;
      }
      const char* name = argv[++i];
      if (cl.fileSolution != nullptr) std::fclose(cl.fileSolution);
      // Mode "w" empties an existing file at once, even if a later option turns out to be wrong.
      cl.fileSolution = std::fopen(name, "w");
      if (cl.fileSolution == nullptr) {
        std::fprintf(out, "Output abandoned :: unable to open file %s\n", name);
        usage(1, std::string("cannot open '") + name + "' for writing");
        return cl;
      }
      // A later -no_solution switches this off again, though the file stays open.
      s.printSolution = 1;
    } else if (std::strcmp(w, "-auto") == 0) {
      s.noSwapsInFirstRuns = 1;
      // Replaces the count of an earlier -runs; a later -runs overrides it.
      s.nb_runs = 10000;
    } else if (std::strcmp(w, "-runs") == 0) {
      if (!number(w, s.nb_runs)) return cl;
    } else if (std::strcmp(w, "-s") == 0) {
      int seed;
      if (!number(w, seed)) return cl;
      // Widening through int64_t extends the sign, so -1 becomes the largest uint64_t value.
      s.seed = static_cast<uint64_t>(static_cast<int64_t>(seed));
    } else if (std::strcmp(w, "-time") == 0) {
      if (!number(w, s.time_limit)) return cl;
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
      if (!number(w, s.nbRunsSeparation)) return cl;
      if (s.nbRunsSeparation < 1) {
        usage(2, "option -sep_runs: the number of runs must be at least 1");
        return cl;
      }
    } else if (std::strcmp(w, "-max_time_sep") == 0) {
      if (!number(w, s.maxTimeSeparation)) return cl;
    } else if (std::strcmp(w, "-per_choice_AB") == 0) {
      if (!number(w, s.perForceChoiceNotInC)) return cl;
    } else if (std::strcmp(w, "-per_chrand_C") == 0) {
      if (!number(w, s.perChooseInCAtRandom)) return cl;
    } else if (std::strcmp(w, "-flushes") == 0) {
      if (!number(w, s.nbFlushes)) return cl;
      if (s.nbFlushes < 1) {
        usage(2, "option -flushes: the number of flushes must be at least 1");
        return cl;
      }
    } else if (std::strcmp(w, "-ratios") == 0) {
      // Checked before either is read, so that a lone argument gets the message about two;
      // number() can then fail only on a word that is no number.
      if (i + 2 >= argc) {
        usage(2, "option -ratios needs two arguments");
        return cl;
      }
      if (!number(w, s.ratioMin)) return cl;
      if (!number(w, s.ratioMax)) return cl;
    } else if (std::strcmp(w, "-threshold") == 0) {
      if (!number(w, s.depthThreshold)) return cl;
    } else if (std::strcmp(w, "-eval") == 0) {
      if (!number(w, s.modeEvalSeparator)) return cl;
    } else if (std::strcmp(w, "-tree_height_eval") == 0) {
      int x;
      if (!number(w, x)) return cl;
      // Selects the mode as well as the coefficient, given in hundredths: 150 gives 1.5. A later
      // -eval changes the mode but keeps the coefficient.
      s.modeEvalSeparator = 1;
      s.coeffHeightNbEdges = x / 100.0;
    } else if (std::strcmp(w, "-greedy") == 0) {
      s.algo = 1;
    } else if (std::strcmp(w, "-separe") == 0) {
      s.algo = 0;
    } else if (std::strcmp(w, "-hybrid") == 0) {
      s.algo = 2;
    } else if (std::strcmp(w, "-flow_min") == 0) {
      if (!number(w, s.flowMin)) return cl;
      if (s.flowMin < 0) {
        usage(2, "option -flow_min: the threshold must not be negative");
        return cl;
      }
    } else if (std::strcmp(w, "-no_flow") == 0) {
      s.useFlow = 0;
    } else if (std::strcmp(w, "-flow_eval") == 0) {
      if (!number(w, s.flowEval)) return cl;
      if (s.flowEval < 0 || s.flowEval > 1) {
        usage(2, "option -flow_eval: the mode must be 0 or 1");
        return cl;
      }
    } else {
      usage(2, std::string("unknown option '") + w + "'");
      return cl;
    }
  }

  // Without -file the input is null and both names stay empty. "a/b.gr" gives "b.gr"; a name
  // without a slash is kept whole.
  if (cl.input != nullptr) {
    size_t pos = cl.file_name.rfind('/');
    cl.last_name = pos == std::string::npos ? cl.file_name : cl.file_name.substr(pos + 1);
  }
  return cl;
}
