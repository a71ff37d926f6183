// The run: several searches on threads of their own, one shared best record, the
// summary line and the solution written once at the end.
#include "runner.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <thread>

#include "bestrecord.h"
#include "bounds.h"
#include "decompose.h"
#include "dfsforest.h"
#include "messages.h"
#include "pendant.h"

namespace {

// The construction methods recurse once per level of the tree being built.
constexpr size_t kSearchStack = size_t(1) << 30;

struct Worker {
  Search* search;
  int64_t spentTicks;
};

void* runWorker(void* arg) {
  const Worker& w = *static_cast<const Worker*>(arg);
  w.search->startTime = processorClock() - w.spentTicks;
  testDecompose(*w.search);
  return nullptr;
}

// Starts w on a thread with a large stack; false when no such thread could be made.
bool startThread(pthread_t& thread, Worker& w) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  const bool ok = pthread_attr_setstacksize(&attr, kSearchStack) == 0 &&
                  pthread_create(&thread, &attr, runWorker, &w) == 0;
  pthread_attr_destroy(&attr);
  return ok;
}

// Writes the best tree to f through a buffer of fixed size (no memory is needed
// however large the graph, so the tree is written even when memory ran out);
// false when a write fails (errno says why). Writes cut short by a signal go on.
bool writeSolution(std::FILE* f, int n, int height, const std::vector<int>& parent) {
  if (std::fflush(f) != 0) return false;
  const int fd = ::fileno(f);
  char buf[1 << 16];
  size_t used = 0;
  auto flush = [&]() {
    size_t done = 0;
    while (done < used) {
      const ssize_t w = ::write(fd, buf + done, used - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      if (w == 0) {
        errno = EIO;
        return false;
      }
      done += static_cast<size_t>(w);
    }
    used = 0;
    return true;
  };
  auto put = [&](int v) {
    if (sizeof buf - used < 16 && !flush()) return false;
    char* end = std::to_chars(buf + used, buf + sizeof buf - 1, v).ptr;
    *end = '\n';
    used = static_cast<size_t>(end + 1 - buf);
    return true;
  };
  if (!put(height)) return false;
  if (height <= n)
    for (int v = 0; v < n; v++)
      if (!put(parent[v])) return false;
  return flush();
}

}  // namespace

int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int k = CPU_COUNT(&set);
    if (k > 0) return k;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

int searchCount(const Settings& cfg) {
  const int wanted = cfg.threads == 0 ? availableCores() : cfg.threads;
  return std::max(1, std::min(wanted, cfg.nb_runs));
}

uint64_t searchSeed(uint64_t seed, int index) {
  return index == 0 ? seed : splitmix64(seed ^ splitmix64(static_cast<uint64_t>(index)));
}

int searchRunBudget(int runs, int index, int count) {
  if (runs <= 0) return runs;
  return runs / count + (index < runs % count ? 1 : 0);
}

namespace {

// The searches on g and what they found together: the best tree and the summed counts.
RunReport searchAll(const Graph& g, const Settings& cfg, const RunOutputs& io) {
  const int count = searchCount(cfg);
  BestRecord best(g.n, io.progress, io.wallStart);

  // Every copy is taken before any search reorders the arrays of g.
  std::vector<std::unique_ptr<Graph>> copies;
  std::vector<std::unique_ptr<Search>> searches;
  for (int i = 0; i < count; i++) {
    const Graph* graph = &g;
    if (i > 0) {
      copies.push_back(std::make_unique<Graph>(searchCopy(g)));
      graph = copies.back().get();
    }
    Settings own = cfg;
    own.seed = searchSeed(cfg.seed, i);
    own.nb_runs = searchRunBudget(cfg.nb_runs, i, count);
    searches.push_back(std::make_unique<Search>(*graph, own));
    Search& s = *searches.back();
    s.out = io.out;
    s.shared = &best;
    s.searchIndex = i;
    if (count > 1) {
      // The whole-graph exact searches of all the searches share the memory one
      // search would have for its memos, so that threads do not multiply it.
      const int64_t share = std::max<int64_t>(16LL << 20, (256LL << 20) / count);
      s.exactWhole = ExactSolver(share);
      s.bottomUp = BottomUpDepth(share);
    }
  }

  std::vector<Worker> workers(static_cast<size_t>(count));
  std::vector<pthread_t> threads(static_cast<size_t>(count));
  std::vector<char> started(static_cast<size_t>(count), 0);
  for (int i = 0; i < count; i++) {
    workers[i] = Worker{searches[i].get(), io.spentTicks};
    started[i] = startThread(threads[i], workers[i]) ? 1 : 0;
  }
  // A search that got no thread of its own runs here, on the default stack.
  for (int i = 0; i < count; i++)
    if (!started[i]) runWorker(&workers[i]);
  for (int i = 0; i < count; i++)
    if (started[i]) pthread_join(threads[i], nullptr);

  RunReport r;
  r.searches = count;
  r.counts.hdec = g.n + 1;
  for (const auto& sp : searches) {
    const Search& s = *sp;
    // Also records what a search set without offering it (the empty graph's forest).
    best.offer(s.bestHeight, s.bestTree, s.bestEvalMode, s.searchIndex);
    r.counts.runsMade += s.counts.runsMade;
    r.counts.successfulRuns += s.counts.successfulRuns;
    r.counts.decompositionTicks += s.counts.decompositionTicks;
    r.counts.improvementTicks += s.counts.improvementTicks;
    r.counts.hdec = std::min(r.counts.hdec, s.counts.hdec);
    r.counts.lowerBound = std::max(r.counts.lowerBound, s.counts.lowerBound);
    r.nbCallsDecompose += s.nbCallsDecompose;
    r.nbCallsDecomposeComponents += s.nbCallsDecomposeComponents;
    r.nbCallsEject += s.nbCallsEject;
  }
  r.height = best.height();
  r.evalMode = best.evalMode();
  r.parent = best.parent();
  return r;
}

// The searches on g, on its pendant-tree reduced graph where that pays, and
// the best tree lifted back to g.
RunReport searchGraph(const Graph& g, const Settings& cfg, const RunOutputs& io) {
  RunReport r;
  const int64_t t0 = processorClock();
  PendantReduction pendant;
  if (cfg.pendantTrees != 0) pendant = reducePendantTrees(g, wholeExactMaxVertices());
  if (!pendant.used) pendant = PendantReduction{};  // its tables are not needed
  // The searches count the reduction's time as spent, as they count the reading's.
  RunOutputs inner = io;
  inner.spentTicks += processorClock() - t0;
  if (!pendant.used) return searchAll(g, cfg, inner);

  // The searches run on the reduced graph; the tree they found is lifted to
  // g. Their lower bounds hold for the reduced graph only: the one printed is g's own.
  const Graph reduced = pendantReducedGraph(pendant, cfg.algo != 1, cfg.maxMemory);
  if (cfg.trace)
    std::fprintf(io.out, "pendant trees: 2-core %d, reduced graph %d of %d vertices\n", pendant.coreCount, reduced.n,
                 g.n);
  inner.spentTicks = io.spentTicks + (processorClock() - t0);  // the reduced graph's making too
  r = searchAll(reduced, cfg, inner);
  std::vector<int> parent;
  if (r.height <= reduced.n) {
    r.height = liftPendantTree(pendant, r.parent, parent);
  } else {
    r.height = g.n + 1;
    parent.assign(static_cast<size_t>(g.n), 0);
  }
  r.parent.swap(parent);
  if (r.counts.hdec > reduced.n) r.counts.hdec = g.n + 1;
  r.counts.lowerBound = cheapLowerBound(g);
  return r;
}

}  // namespace

RunReport runSearches(const Graph& g, const Settings& cfg, const RunOutputs& io) {
  RunReport r;
  if (stopSignal != 0 && g.n > 0 && cfg.nb_runs > 0 && cfg.time_limit > 0) {
    // Stopped before the search began (while the graph was being read): the
    // result is the depth-first-search forest, which needs no run.
    r.counts.hdec = g.n + 1;
    r.counts.lowerBound = cheapLowerBound(g);
    r.parent.assign(static_cast<size_t>(g.n), 0);
    DfsForestWork work;
    r.height = dfsForest(g, r.parent.data(), work);
  } else {
    r = searchGraph(g, cfg, io);
  }

  bool printed = true;
  if (cfg.printResult)
    printed = std::fprintf(io.out,
                           "%s %d %d   runs=%d/%d   calls=%d+%d+%d   h=%d    %.2fs + %.2fs   hdec=%d  mode=%d  lb=%d\n",
                           io.lastName.c_str(), g.n, g.m, r.counts.successfulRuns, r.counts.runsMade,
                           r.nbCallsDecompose, r.nbCallsDecomposeComponents, r.nbCallsEject, r.height,
                           r.counts.decompositionTicks / 1000000.0, r.counts.improvementTicks / 1000000.0,
                           r.counts.hdec, r.evalMode, r.counts.lowerBound) >= 0;
  if (std::fflush(io.out) != 0) printed = false;
  if (!printed) {
    reportWriteError(io.out == stderr ? "standard error" : "standard output");
    r.outputWriteFailed = true;
  }
  if (cfg.printSolution && io.solution != nullptr && !writeSolution(io.solution, g.n, r.height, r.parent)) {
    reportWriteError(io.solutionName);
    r.solutionWriteFailed = true;
  }
  return r;
}
