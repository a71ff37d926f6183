// The library's public interface over the solver: graphs, options, solve, check.
#include "ranvik/ranvik.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/graph.h"
#include "core/tree.h"
#include "io/check.h"
#include "io/formats.h"
#include "io/lire.h"
#include "io/settings.h"
#include "io/treeout.h"
#include "run/runner.h"

using namespace ranvik::detail;

namespace ranvik {

namespace {

// The adjacency sets of the exact engines take at most this many megabytes (as
// the program's default).
constexpr int kSetsMegabytes = 64;

}  // namespace

namespace {

// The pairs ends(0), ends(1), ... (2m vertex numbers) checked against n.
template <class End>
std::vector<int> checkedEnds(int n, int64_t m, End end) {
  if (n < 0) throw Error("the number of vertices must be at least 0, not " + std::to_string(n));
  if (m < 0) throw Error("the number of edges must be at least 0, not " + std::to_string(m));
  std::vector<int> pairs(static_cast<size_t>(2 * m));
  for (int64_t i = 0; i < 2 * m; i++) {
    const int64_t v = end(i);
    if (v < 0 || v >= n)
      throw Error("edge " + std::to_string(i / 2) + ": vertex " + std::to_string(v) + " out of range 0.." +
                  std::to_string(n - 1));
    pairs[static_cast<size_t>(i)] = static_cast<int>(v);
  }
  return pairs;
}

}  // namespace

Graph Graph::fromEdges(int n, const std::vector<std::pair<int, int>>& edges) {
  return fromPairs(n, checkedEnds(n, static_cast<int64_t>(edges.size()), [&](int64_t i) {
                     const auto& e = edges[static_cast<size_t>(i / 2)];
                     return static_cast<int64_t>(i % 2 == 0 ? e.first : e.second);
                   }));
}

Graph Graph::fromEdgeArray(int n, const int64_t* ends, int64_t m) {
  return fromPairs(n, checkedEnds(n, m, [&](int64_t i) { return ends[i]; }));
}

Graph Graph::fromPairs(int n, const std::vector<int>& pairs) {
  try {
    return Graph(std::make_shared<const detail::Graph>(graphFromEdges(n, pairs, true, kSetsMegabytes)));
  } catch (const InputError& e) {
    throw Error(e.what());
  }
}

Graph Graph::read(const std::string& path, const std::string& format) {
  GraphFormat f;
  if (!graphFormatFromName(format, f)) throw Error("unknown graph format '" + format + "' (auto, gr, dimacs, metis, mtx, edges)");
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) throw Error("unable to open " + path + ": " + std::strerror(errno));
  try {
    detail::Graph g = readGraph(in, path, f, true, kSetsMegabytes);
    std::fclose(in);
    return Graph(std::make_shared<const detail::Graph>(std::move(g)));
  } catch (const InputError& e) {
    std::fclose(in);
    throw Error(e.what());
  }
}

int Graph::vertices() const { return g_->n; }
int64_t Graph::edges() const { return g_->m; }

std::vector<int> Graph::neighbours(int v) const {
  if (v < 0 || v >= g_->n) throw Error("vertex " + std::to_string(v) + " out of range");
  std::vector<int> r;
  for (const int* p = g_->neighbors[v]; *p != -1; p++)
    if (*p != v) r.push_back(*p);
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

void Options::validate() const {
  auto need = [](bool ok, const std::string& what) {
    if (!ok) throw Error("invalid option: " + what);
  };
  need(timeLimit >= 0, "timeLimit must be at least 0");
  need(runs >= -1 && runs <= INT32_MAX, "runs must be -1 (no budget) or 0 to 2147483647");
  need(threads >= 0 && threads <= kMaxThreads, "threads must be within 0.." + std::to_string(kMaxThreads));
  need(separatorRuns >= 1, "separatorRuns must be at least 1");
  need(flushes >= 1, "flushes must be at least 1");
  need(ratioMin >= 1 && ratioMax <= 99 && ratioMin <= ratioMax, "ratios must satisfy 1 <= ratioMin <= ratioMax <= 99");
  need(threshold >= 0, "threshold must be at least 0");
}

void Options::startFrom(const Result& earlier) { initialTree = earlier.parents; }

std::vector<int> Result::order() const {
  std::vector<int> parent(parents.size());
  for (size_t v = 0; v < parents.size(); v++) parent[v] = parents[v] + 1;
  return eliminationOrder(parent);
}

namespace {

Settings settingsOf(const Options& o) {
  Settings cfg;
  cfg.time_limit = o.timeLimit;
  cfg.nb_runs = o.runs < 0 ? Settings().nb_runs : static_cast<int>(o.runs);
  cfg.countWork = o.runs >= 0 ? 1 : 0;
  cfg.seed = o.seed;
  cfg.threads = o.threads;
  cfg.algo = o.method == Method::hybrid ? 2 : o.method == Method::greedy ? 1 : 0;
  cfg.useExact = o.exact ? 1 : 0;
  cfg.searchEjectionsInCriticalBranch = cfg.pullUpIndependentSubtrees = o.improve ? 1 : 0;
  cfg.nbRunsSeparation = o.separatorRuns;
  cfg.nbFlushes = o.flushes;
  cfg.ratioMin = o.ratioMin;
  cfg.ratioMax = o.ratioMax;
  cfg.depthThreshold = o.threshold;
  cfg.useFlow = o.flow ? 1 : 0;
  cfg.printResult = 0;
  cfg.printSolution = 0;
  return cfg;
}

// Events of the searches' threads for the caller's thread: the lower heights
// found, with the wall time they came at.
struct Events {
  std::mutex mutex;
  std::vector<Progress> lower;
  // A search's tree reached the best record (the result is not a depth-first
  // forest made in its stead).
  std::atomic<bool> treeKept{false};
};

// The line the program prints when memory ran out and a tree was had, from the
// report of the run (searches: the searches the run started). The tree is the
// depth-first-search forest when none was given to start from and either no
// search's tree reached the best record or no search stopped (memory then ran
// out lifting the tree from the pendant-tree reduced graph).
std::string memoryMessage(const RunReport& r, int searches, bool treeKept, bool initialGiven) {
  std::string m = "ranvik: memory ran out";
  if (r.searchesOutOfMemory > 0)
    m += ": " + std::to_string(r.searchesOutOfMemory) + " of " + std::to_string(searches) + " searches stopped early";
  const bool forest = !initialGiven && (!treeKept || r.searchesOutOfMemory == 0);
  m += forest ? "; no tree had been found: the result is the depth-first-search forest"
              : "; the result is the best tree found until then";
  return m;
}

// What an exception of a callback said, for the message of CallbackError.
std::string describe(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "an exception not derived from std::exception";
  }
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

Result solve(const Graph& g, const Options& options, const Callbacks& callbacks) {
  options.validate();
  const detail::Graph& graph = g.internal();
  const int n = graph.n;
  // The tree to start from, in the runner's numbering (parent + 1, 0 for a root).
  std::vector<int> initial;
  int initialHeight = 0;
  if (!options.initialTree.empty()) {
    if (static_cast<int>(options.initialTree.size()) != n)
      throw Error("the initial tree has " + std::to_string(options.initialTree.size()) + " vertices, the graph " +
                  std::to_string(n));
    const CheckResult c = checkForest(graph, options.initialTree, 0);
    if (!c.valid) throw Error("the initial tree is refused: " + c.violation);
    initial.resize(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) initial[static_cast<size_t>(v)] = options.initialTree[static_cast<size_t>(v)] + 1;
    initialHeight = c.height;
  }

  const Settings cfg = settingsOf(options);
  // The searches reorder the neighbour arrays of the graph they are given: a
  // copy of its own for this solve, so that g stays as it was.
  const detail::Graph own = searchCopy(graph);
  std::atomic<int> stop{0};
  Events events;
  const auto t0 = std::chrono::steady_clock::now();
  RunOutputs io;
  io.out = nullptr;
  io.err = nullptr;
  io.stop = &stop;
  io.wallStart = wallClock();
  if (!initial.empty()) {
    io.initialTree = &initial;
    io.initialHeight = initialHeight;
  }
  const bool reporting = static_cast<bool>(callbacks.progress);
  io.listener = [&events, t0, reporting](int height, int lowerBound) {
    events.treeKept = true;
    if (!reporting) return;
    std::lock_guard<std::mutex> lock(events.mutex);
    events.lower.push_back(Progress{height, lowerBound, secondsSince(t0)});
  };
  RunReport report;
  std::exception_ptr failure;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      report = runSearches(own, cfg, io);
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  // The callbacks run here, on the caller's thread; an exception from one ends
  // the solve and is thrown, with the tree, once the searches have stopped.
  std::exception_ptr callbackFailure;
  bool cancelled = false;
  auto deliver = [&] {
    std::vector<Progress> lower;
    {
      std::lock_guard<std::mutex> lock(events.mutex);
      lower.swap(events.lower);
    }
    for (const Progress& p : lower) callbacks.progress(p);
  };
  while (!done.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (callbackFailure) continue;
    try {
      if (callbacks.progress) deliver();
      if (callbacks.cancel && !cancelled && callbacks.cancel()) {
        cancelled = true;
        stop = 1;
      }
    } catch (...) {
      callbackFailure = std::current_exception();
      stop = 1;
    }
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
  if (callbacks.progress && !callbackFailure) {
    try {
      deliver();
    } catch (...) {
      callbackFailure = std::current_exception();
    }
  }

  Result r;
  r.height = report.height;
  r.lowerBound = report.counts.lowerBound;
  r.proven = report.height <= n && report.height == report.counts.lowerBound;
  r.cancelled = cancelled || callbackFailure != nullptr;
  r.runs = report.counts.runsMade;
  r.successfulRuns = report.counts.successfulRuns;
  r.seconds = secondsSince(t0);
  if (report.height <= n) {
    r.parents.resize(static_cast<size_t>(n));
    for (int v = 0; v < n; v++) r.parents[static_cast<size_t>(v)] = report.parent[static_cast<size_t>(v)] - 1;
  }
  if (report.outOfMemory && report.height > n) throw std::bad_alloc();
  if (report.outOfMemory) {
    r.outOfMemory = true;
    r.message = memoryMessage(report, searchCount(cfg), events.treeKept.load(), !initial.empty());
  }
  if (callbackFailure) {
    // The callback's exception is nested in the one thrown, with the tree.
    try {
      std::rethrow_exception(callbackFailure);
    } catch (...) {
      throw CallbackError("a callback ended the solve: " + describe(callbackFailure), std::move(r));
    }
  }
  return r;
}

std::string check(const Graph& g, const std::vector<int>& parents, int* height) {
  if (static_cast<int>(parents.size()) != g.vertices())
    return "the tree has " + std::to_string(parents.size()) + " vertices, the graph " + std::to_string(g.vertices());
  const CheckResult r = checkForest(g.internal(), parents, 0);
  if (r.valid && height != nullptr) *height = r.height;
  return r.valid ? std::string() : r.violation;
}

const char* version() { return "0.9.0"; }

}  // namespace ranvik
