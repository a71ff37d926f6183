// ranvik: reads a graph and searches low elimination trees of it.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <ctime>
#include <new>

#include "cli/summary.h"
#include "io/check.h"
#include "io/formats.h"
#include "io/lire.h"
#include "io/messages.h"
#include "run/runner.h"
#include "io/settings.h"
#include "io/stopsignal.h"
#include "io/treeout.h"

using namespace ranvik::detail;

namespace {

// The exit status when memory ran out after the graph was read (the results
// written are those of the best tree found until then).
constexpr int kStatusOutOfMemory = 3;

// Empties an output file when it is a regular one (a device or a pipe has
// nothing to empty). False with errno set when that fails.
bool emptyFile(std::FILE* f) {
  struct stat st;
  const int fd = ::fileno(f);
  if (::fstat(fd, &st) != 0) return false;
  return !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) == 0;
}

// Under a limit of the address space (ulimit -v), the allocator's arenas, one
// per search thread, each reserving 64 MB of it, would take most of the limit
// before the searches use any, and many threads could not all start: they are
// held to an eighth of the limit, and the threads share them.
void limitArenas() {
  struct rlimit lim;
  if (::getrlimit(RLIMIT_AS, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return;
  constexpr rlim_t kArenaReserve = rlim_t(64) << 20;
  const rlim_t arenas = std::max<rlim_t>(1, lim.rlim_cur / 8 / kArenaReserve);
  mallopt(M_ARENA_MAX, static_cast<int>(std::min<rlim_t>(arenas, kMaxThreads)));
}

// An output beside the solution: -save_order or -save_dot.
struct Extra {
  std::FILE* file;  // null when not asked for
  bool toStdout;
  const std::string& name;
  bool dot;
};

}  // namespace

int main(int argc, char** argv) {
  const int64_t wallStart = wallClock();
  installStopHandler();
  // Blocks of 128 KB and more (the per-vertex tables of large graphs) are mapped
  // and unmapped one by one, at a fixed threshold: the tables that a search holds
  // only for one step (improvement, re-solve) go back to the system when freed,
  // instead of staying in that thread's arena for the rest of the run.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  limitArenas();
  CommandLine cl = parseCommandLine(argc, argv, static_cast<uint64_t>(std::time(nullptr)), stdout, stderr);
  if (cl.exitStatus >= 0) return cl.exitStatus;
  const Settings& settings = cl.settings;

  int64_t startTime = processorClock();
  const std::string source = cl.input != nullptr ? cl.file_name : std::string("<stdin>");
  Graph graph;
  try {
    graph = readGraph(cl.input != nullptr ? cl.input : stdin, source, cl.format,
                      settings.methods.algo != BuildMethod::greedy, settings.limits.maxMemory);
  } catch (const InputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: not enough memory for a graph of this size\n", printable(source).c_str());
    return 1;
  }
  if (cl.input != nullptr) std::fclose(cl.input);
  // A tree to start from, checked as ranvik-check does before anything is replaced.
  std::vector<int> initialTree;
  int initialHeight = 0;
  if (!cl.init_name.empty()) {
    std::string text;
    if (!readSolutionFile(cl.init_name, text)) {
      std::fprintf(stderr, "ranvik: unable to read the tree of -init %s: %s\n", printable(cl.init_name).c_str(),
                   std::strerror(errno));
      return 1;
    }
    const CheckResult c = checkSolutionText(graph, text);
    if (!c.valid) {
      std::fprintf(stderr, "ranvik: the tree of -init %s is refused: %s\n", printable(cl.init_name).c_str(),
                   c.violation.c_str());
      return 1;
    }
    initialTree.resize(c.parent.size());
    for (size_t v = 0; v < c.parent.size(); v++) initialTree[v] = c.parent[v] + 1;
    initialHeight = c.height;
  }
  // The graph is read: only now may a previous solution be replaced. Standard
  // output is the caller's to empty.
  if (cl.fileSolution != nullptr && !cl.solutionToStdout && !emptyFile(cl.fileSolution)) {
    reportWriteError(cl.solution_name);
    return 1;
  }

  RunOutputs io;
  // With an output on standard output, every other line goes to standard error.
  const bool stdoutTaken = (cl.solutionToStdout && cl.printSolution) || cl.orderToStdout || cl.dotToStdout;
  std::FILE* const out = stdoutTaken ? stderr : stdout;
  io.trace = cl.trace ? out : nullptr;
  io.progress = cl.progress ? stderr : nullptr;
  io.spentTicks = processorClock() - startTime;
  io.wallStart = wallStart;
  io.stop = &stopSignal;
  if (!cl.init_name.empty()) {
    io.initialTree = &initialTree;
    io.initialHeight = initialHeight;
  }
  // The summary line goes with the trace lines; the solution when asked for.
  ResultOutputs results;
  results.out = out;
  results.solution = cl.printSolution ? cl.fileSolution : nullptr;
  results.solutionName = cl.solutionToStdout ? std::string("standard output") : cl.solution_name;
  results.lastName = printable(cl.last_name);
  if (cl.trace) {
    std::fprintf(out, "n=%d m=%d\n", graph.n, graph.m);
    // The seed as -s takes it back (-s -1 is the seed 2^64 - 1): the run repeats
    // with -s and the same -runs and -threads.
    std::fprintf(out, "seed=%lld\n", static_cast<long long>(static_cast<int64_t>(settings.budget.seed)));
  }

  RunReport report;
  try {
    report = runSearches(graph, settings, io);
  } catch (const std::bad_alloc&) {
    // runSearches keeps what it can when memory runs out (it is written
    // below); this is only for memory lacking even for its messages.
    std::fputs("ranvik: memory ran out\n", stderr);
    return kStatusOutOfMemory;
  }
  const ResultWrites written = writeResults(graph, report, results);
  // The best tree as an elimination ordering and as a drawing, when asked for:
  // each file is emptied only now, so that without a tree it stays as it was.
  bool extraFailed = false;
  const bool haveTree = report.height <= graph.n;
  const Extra extras[] = {{cl.fileOrder, cl.orderToStdout, cl.order_name, false},
                          {cl.fileDot, cl.dotToStdout, cl.dot_name, true}};
  for (const Extra& e : extras) {
    if (e.file == nullptr) continue;
    const std::string name = e.toStdout ? std::string("standard output") : e.name;
    bool failed = false;
    if (haveTree) {
      try {
        failed = !(e.toStdout || emptyFile(e.file)) ||
                 !(e.dot ? writeDot(e.file, report.parent, report.height) : writeOrder(e.file, report.parent));
        if (failed) reportWriteError(name);
      } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ranvik: not enough memory to write %s\n", printable(name).c_str());
        failed = true;
      }
    }
    if (!e.toStdout && std::fclose(e.file) != 0 && haveTree && !failed) {
      reportWriteError(name);
      failed = true;
    }
    extraFailed = extraFailed || failed;
  }
  // A failed write loses results: it counts before memory that ran out, whose
  // results were written.
  int status = written.summaryFailed || written.solutionFailed || extraFailed ? 1
               : report.outOfMemory                                               ? kStatusOutOfMemory
                                                                                  : 0;
  if (cl.fileSolution != nullptr && !cl.solutionToStdout && std::fclose(cl.fileSolution) != 0 &&
      !written.solutionFailed) {
    reportWriteError(cl.solution_name);
    status = 1;
  }
  return status;
}
