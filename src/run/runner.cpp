// The run: several searches on threads of their own, one shared best record, the
// best tree reported once at the end.
#include "run/runner.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "construct/dfsforest.h"
#include "construct/pendant.h"
#include "core/components.h"
#include "exact/bounds.h"
#include "run/bestrecord.h"
#include "run/runloop.h"
#include "run/schedule.h"

namespace ranvik::detail {

namespace {

/* The stack of a search thread. The recursions are those of the construction
   methods, one or two frames of about 150 bytes per level: the greedy method's
   is at most 777 levels deep (maxDepthGreedy), the separator method's shrinks
   its set to at most ratioMax % of it (99 % at most) at every level, so it
   stays below about 1900 levels on graphs of 50,000,000 vertices, and the exact
   searches of small graphs go at most one level per vertex of 1000. The deepest
   stacks measured on the shared graphs stay far below this (bench/results/LOG.md).
   Every other walk keeps its own stack. 16 MB leaves a margin of more than ten
   over what the deepest recursion could take, and 64 threads fit in 1 GB of
   address space. */
constexpr size_t kSearchStack = size_t(16) << 20;

// The search runs on the pendant-tree reduced graph where that graph holds at
// most this percent of the vertices. Reducing every graph with pendant trees
// (100) made no measurable difference on the shared heur graphs at 10 and 60 s
// (bench/results/LOG.md, 2027-01-02): most of their pendant trees are single
// leaves, which the reduced graph keeps as cliques of one.
constexpr int kPendantMaxShare = 66;

struct Worker {
  std::unique_ptr<Search>* search;  // owned by the run; each worker touches its own only
  std::unique_ptr<Graph>* copy;     // its copy of the neighbour arrays, or null
  int64_t spentTicks;
  bool outOfMemory = false;  // the search stopped because memory ran out
  // Its calls, kept when it stopped so: the counts of the summary line.
  int nbCallsDecompose = 0, nbCallsDecomposeComponents = 0, nbCallsEject = 0;
};

void* runWorker(void* arg) {
  Worker& w = *static_cast<Worker*>(arg);
  Search& s = **w.search;
  s.startTime = processorClock() - w.spentTicks;
  // A search that cannot get memory stops; the trees it found were offered to
  // the shared record as they came, so none of them is lost. Its state is
  // given back at once, so that the other searches can go on.
  try {
    testDecompose(s);
  } catch (const std::bad_alloc&) {
    w.outOfMemory = true;
    w.nbCallsDecompose = s.nbCallsDecompose;
    w.nbCallsDecomposeComponents = s.nbCallsDecomposeComponents;
    w.nbCallsEject = s.nbCallsEject;
    w.search->reset();
    if (w.copy != nullptr) w.copy->reset();
  }
  return nullptr;
}

// Starts w on a thread of its own; the error number when no such thread could be made, 0 on success.
int startThread(pthread_t& thread, Worker& w) {
  pthread_attr_t attr;
  int e = pthread_attr_init(&attr);
  if (e != 0) return e;
  e = pthread_attr_setstacksize(&attr, kSearchStack);
  if (e == 0) e = pthread_create(&thread, &attr, runWorker, &w);
  pthread_attr_destroy(&attr);
  return e;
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
  const int wanted = cfg.budget.threads == 0 ? availableCores() : cfg.budget.threads;
  return std::max(1, std::min(wanted, cfg.budget.nb_runs));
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
// reduced: g is the pendant-tree reduced graph of the caller's (its lower bounds
// and heights are not the caller's graph's; a tree to start from is not given),
// weight what its vertices stand for there (or null).
// floor: the height of the caller's graph's part that is not searched (see
// BestRecord::setHeightFloor), 0 for none.
RunReport searchAll(const Graph& g, const Settings& cfg, const RunOutputs& io, bool reduced, int floor,
                    const int* weight = nullptr) {
  const int wanted = searchCount(cfg);
  BestRecord best(g.n, io.progress, io.wallStart);
  best.setHeightFloor(floor);
  if (io.listener) best.setListener(io.listener);
  RunReport r;

  // Every copy is taken before any search reorders the arrays of g. A search
  // whose state cannot be had is not made, nor are the ones after it.
  std::vector<std::unique_ptr<Graph>> copies;
  std::vector<std::unique_ptr<Search>> searches;
  try {
    for (int i = 0; i < wanted; i++) {
      std::unique_ptr<Graph> copy;
      if (i > 0) copy = std::make_unique<Graph>(searchCopy(g));
      Settings own = cfg;
      own.budget.seed = searchSeed(cfg.budget.seed, i);
      own.budget.nb_runs = searchRunBudget(cfg.budget.nb_runs, i, wanted);
      auto search = std::make_unique<Search>(copy != nullptr ? *copy : g, own);
      Search& s = *search;
      s.trace = io.trace;
      s.shared = &best;
      s.searchIndex = i;
      s.clock.setStop(io.stop);
      s.boundsShared = !reduced;
      s.vertexWeight = weight;
      if (!reduced && io.initialTree != nullptr) {
        s.initialTree = io.initialTree;
        s.initialHeight = io.initialHeight;
      }
      if (wanted > 1) {
        // The whole-graph exact searches of all the searches share the memory one
        // search would have for its memos, so that threads do not multiply it.
        const int64_t share = std::max<int64_t>(16LL << 20, (256LL << 20) / wanted);
        s.exactWhole.setMemoBytes(share);
        s.bottomUp.setMemoBytes(share);
      }
      copies.push_back(std::move(copy));
      searches.push_back(std::move(search));
    }
  } catch (const std::bad_alloc&) {
    r.searchesOutOfMemory = wanted - static_cast<int>(searches.size());
  }
  const int count = static_cast<int>(searches.size());

  std::vector<Worker> workers(static_cast<size_t>(count));
  std::vector<pthread_t> threads(static_cast<size_t>(count));
  std::vector<char> started(static_cast<size_t>(count), 0);
  int failed = 0, startError = 0;
  for (int i = 0; i < count; i++) {
    workers[i] = Worker{&searches[i], &copies[i], io.spentTicks};
    const int e = startThread(threads[i], workers[i]);
    started[i] = e == 0 ? 1 : 0;
    if (e != 0) {
      failed++;
      startError = e;
    }
  }
  // When no thread could be started at all, the first search runs here, on the
  // caller's own stack; the searches left without a thread are not run, so that
  // the time limit still holds in wall time.
  const bool here = count > 0 && failed == count;
  if (failed > 0) {
    if (io.err != nullptr) {
      std::fprintf(io.err, "ranvik: %d of %d searches could not start a thread (%s): %d run%s\n", failed, wanted,
                   std::strerror(startError), here ? 1 : count - failed, here ? ", on the main thread" : "");
      std::fflush(io.err);
    }
  }
  for (int i = 0; i < count; i++) {
    if (started[i] || (here && i == 0)) continue;
    // Its state is given back to the searches that run.
    searches[i].reset();
    copies[i].reset();
  }
  if (here) runWorker(&workers[0]);
  for (int i = 0; i < count; i++)
    if (started[i]) pthread_join(threads[i], nullptr);

  r.searches = count;
  r.counts.hdec = g.n + 1;
  for (int i = 0; i < count; i++) {
    const Worker& w = workers[i];
    if (w.outOfMemory) {
      // Its trees are in the shared record; its other counts stopped with it.
      r.searchesOutOfMemory++;
      r.nbCallsDecompose += w.nbCallsDecompose;
      r.nbCallsDecomposeComponents += w.nbCallsDecomposeComponents;
      r.nbCallsEject += w.nbCallsEject;
      continue;
    }
    if (searches[i] == nullptr) continue;  // it had no thread
    const Search& s = *searches[i];
    // Also records what a search set without offering it (the empty graph's forest).
    best.offer(s.bestHeight, s.bestTree, s.bestEvalMode, s.searchIndex);
    r.counts.runsMade += s.counts.runsMade;
    r.counts.successfulRuns += s.counts.successfulRuns;
    r.counts.decompositionTicks += s.counts.decompositionTicks;
    r.counts.improvementTicks += s.counts.improvementTicks;
    if (s.counts.hdec < r.counts.hdec) {
      r.counts.hdec = s.counts.hdec;
      r.builtParent = s.builtTree;
    }
    r.counts.lowerBound = std::max(r.counts.lowerBound, s.counts.lowerBound);
    r.nbCallsDecompose += s.nbCallsDecompose;
    r.nbCallsDecomposeComponents += s.nbCallsDecomposeComponents;
    r.nbCallsEject += s.nbCallsEject;
  }
  // The searches' state is given back first: the best tree is then moved out
  // of the record without a copy, so memory that ran out cannot lose it.
  searches.clear();
  copies.clear();
  r.height = best.height();
  r.evalMode = best.evalMode();
  r.parent = best.takeParent();
  return r;
}

// A depth-first-search forest of g into r (an elimination tree of any graph, in
// linear time and memory); false, r unchanged, when its tables do not fit.
bool depthFirstForest(const Graph& g, RunReport& r) {
  try {
    std::vector<int> parent(static_cast<size_t>(g.n));
    DfsForestWork work;
    r.height = dfsForest(g, parent.data(), work);
    r.parent.swap(parent);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The searches on g, on its pendant-tree reduced graph where that pays, and
// the best tree lifted back to g. floor: as for searchAll.
RunReport searchReduced(const Graph& g, const Settings& cfg, const RunOutputs& io, int floor) {
  const int64_t t0 = processorClock();
  PendantReduction pendant;
  // Without the memory for the reduction the search runs on g itself.
  try {
    if (cfg.ablation.pendantTrees) pendant = reducePendantTrees(g, wholeExactMaxVertices(), kPendantMaxShare);
  } catch (const std::bad_alloc&) {
    pendant = PendantReduction{};
  }
  if (!pendant.used) pendant = PendantReduction{};  // its tables are not needed
  // The searches count the reduction's time as spent, as they count the reading's.
  RunOutputs inner = io;
  inner.spentTicks += processorClock() - t0;
  std::unique_ptr<Graph> reduced;
  if (pendant.used) {
    try {
      reduced = std::make_unique<Graph>(
          pendantReducedGraph(pendant, cfg.methods.algo != BuildMethod::greedy, cfg.limits.maxMemory));
    } catch (const std::bad_alloc&) {
      pendant = PendantReduction{};
    }
  }
  if (reduced == nullptr) return searchAll(g, cfg, inner, false, floor);

  // The searches run on the reduced graph; the tree they found is lifted to
  // g. Their lower bounds hold for the reduced graph only: the one printed is g's own.
  if (io.trace != nullptr)
    std::fprintf(io.trace, "pendant trees: 2-core %d, reduced graph %d of %d vertices\n", pendant.coreCount, reduced->n,
                 g.n);
  inner.spentTicks = io.spentTicks + (processorClock() - t0);  // the reduced graph's making too
  const int* weight = cfg.nested.weighPendants ? pendant.weight.data() : nullptr;
  RunReport r = searchAll(*reduced, cfg, inner, true, floor, weight);
  const int reducedN = reduced->n;
  reduced.reset();
  r.counts.lowerBound = cheapLowerBound(g);
  if (r.height <= reducedN) {
    try {
      std::vector<int> parent;
      // The lowest built tree, lifted as the best one is: the hdec of g.
      r.counts.hdec = r.counts.hdec <= reducedN ? liftPendantTree(pendant, r.builtParent, parent) : g.n + 1;
      r.height = liftPendantTree(pendant, r.parent, parent);
      r.parent.swap(parent);
      return r;
    } catch (const std::bad_alloc&) {
      // The reduced graph's tree cannot be lifted: the depth-first forest of g instead.
      r.outOfMemory = true;
    }
  }
  r.height = r.counts.hdec = g.n + 1;
  if (r.outOfMemory || r.searchesOutOfMemory > 0)
    r.parent.clear();  // with no tree the solution is the height line alone
  else
    r.parent.assign(static_cast<size_t>(g.n), 0);
  return r;
}

// The vertices that tiny components set apart must save more memory in a
// search's tables (about this many bytes per vertex for one search, graph
// included: README) than the rest's copy takes (about this many per vertex and
// neighbour entry, its making included) for the search to run on the rest.
constexpr int64_t kSearchBytesPerVertex = 200;
constexpr int64_t kRestBytesPerEntry = 16;

// The searches on the vertices of g outside its tiny components (see
// TinyComponents), where there are enough of those, and the best tree lifted to
// g with the tiny components' own trees; otherwise the searches on g.
RunReport searchGraph(const Graph& g, const Settings& cfg, const RunOutputs& io) {
  const int64_t t0 = processorClock();
  TinyComponents tiny;
  std::unique_ptr<Graph> rest;
  std::vector<int> restInit;
  RunOutputs inner = io;
  try {
    tiny = findTinyComponents(g);
    const int64_t restSize = static_cast<int64_t>(tiny.original.size()) + tiny.restEntries;
    if (tiny.tinyCount > 0 && tiny.tinyCount * kSearchBytesPerVertex >= restSize * kRestBytesPerEntry) {
      rest = std::make_unique<Graph>(
          restGraph(g, tiny, cfg.methods.algo != BuildMethod::greedy, cfg.limits.maxMemory));
      // The tree to start from, on the rest; the whole one stays the bound of
      // the result (see runSearches).
      if (io.initialTree != nullptr) {
        inner.initialHeight = restrictToRest(tiny, *io.initialTree, restInit);
        inner.initialTree = &restInit;
      }
    }
  } catch (const std::bad_alloc&) {
    rest.reset();
  }
  if (rest == nullptr) {
    // Its tables are given back before the searches take theirs.
    tiny = TinyComponents{};
    return searchReduced(g, cfg, io, 0);
  }
  if (io.trace != nullptr)
    std::fprintf(io.trace, "tiny components: %d vertices apart (height %d), searched graph %d of %d vertices\n",
                 tiny.tinyCount, tiny.height, rest->n, g.n);
  inner.spentTicks += processorClock() - t0;
  // The rest's lower bounds hold for g, whose tiny components' depths are lower bounds too.
  RunReport r = searchReduced(*rest, cfg, inner, tiny.height);
  const int restN = rest->n;
  rest.reset();
  restInit = std::vector<int>();
  r.counts.lowerBound = std::max(r.counts.lowerBound, tiny.height);
  // A time limit or budget of 0 asks for no tree, though the rest may have one
  // (the empty graph's, or the tree to start from, which is the result as it is).
  const bool treeAsked = cfg.budget.time_limit > 0 && cfg.budget.nb_runs > 0;
  if (r.height <= restN && treeAsked) {
    try {
      std::vector<int> parent;
      // The lowest built tree, lifted as the best one is: the hdec of g.
      if (r.counts.hdec <= restN) {
        r.counts.hdec = liftFromRest(g, tiny, r.builtParent, parent);
        r.builtParent.swap(parent);
      } else {
        r.counts.hdec = g.n + 1;
        r.builtParent.clear();
      }
      r.height = liftFromRest(g, tiny, r.parent, parent);
      r.parent.swap(parent);
      return r;
    } catch (const std::bad_alloc&) {
      // The rest's tree cannot be lifted: the depth-first forest of g instead.
      r.outOfMemory = true;
    }
  }
  r.height = r.counts.hdec = g.n + 1;
  if (!treeAsked) r.evalMode = -1;
  r.builtParent.clear();
  if (r.outOfMemory || r.searchesOutOfMemory > 0)
    r.parent.clear();  // with no tree the solution is the height line alone
  else
    r.parent.assign(static_cast<size_t>(g.n), 0);
  return r;
}

// The run itself (see runSearches), ended by io.stop alone.
RunReport runUntilStopped(const Graph& g, const Settings& cfg, const RunOutputs& io) {
  RunReport r;
  // Stopped before the search began (while the graph was being read): the
  // result is the depth-first-search forest, which needs no run.
  const bool stoppedBefore = io.stop != nullptr && io.stop->load() != 0 && g.n > 0 && cfg.budget.nb_runs > 0 &&
                             cfg.budget.time_limit > 0;
  try {
    if (stoppedBefore) {
      r.counts.hdec = r.height = g.n + 1;
      r.counts.lowerBound = cheapLowerBound(g);
    } else {
      r = searchGraph(g, cfg, io);
    }
  } catch (const std::bad_alloc&) {
    // Not even the shared record could be had.
    r = RunReport{};
    r.counts.hdec = r.height = g.n + 1;
    r.outOfMemory = true;
    if (!stoppedBefore) r.searchesOutOfMemory = searchCount(cfg);
  }
  if (r.searchesOutOfMemory > 0) r.outOfMemory = true;
  // A tree given to start from is never lost: the result is at most its height
  // (the searches on a reduced graph, or none at all, did not start from it),
  // and it is itself the result unless a lower tree was found (the searches on
  // the rest of the tiny components started from its part there only).
  if (io.initialTree != nullptr && io.initialHeight <= r.height) {
    r.height = io.initialHeight;
    r.parent = *io.initialTree;
    r.evalMode = cfg.separators.modeEvalSeparator;
  }
  // Without a tree, after the stop signal or once memory ran out: the
  // depth-first-search forest, when its tables fit (the searches' own are freed by now).
  bool forest = false;
  if ((stoppedBefore || r.outOfMemory) && r.height > g.n) {
    forest = depthFirstForest(g, r);
    if (forest) r.counts.hdec = r.height;  // the forest is a built tree
    if (!forest) r.outOfMemory = true;
  }
  if (r.outOfMemory) {
    // The cheap lower bound, which a search that stopped may not have reported.
    try {
      r.counts.lowerBound = std::max(r.counts.lowerBound, cheapLowerBound(g));
    } catch (const std::bad_alloc&) {
    }
    // Written without taking memory.
    char searches[96] = "";
    if (r.searchesOutOfMemory > 0)
      std::snprintf(searches, sizeof searches, ": %d of %d searches stopped early", r.searchesOutOfMemory,
                    searchCount(cfg));
    if (io.err != nullptr) {
      std::fprintf(io.err, "ranvik: memory ran out%s; %s\n", searches,
                   r.height > g.n ? "no tree had been found and the depth-first-search forest does not fit"
                   : forest       ? "no tree had been found: the result is the depth-first-search forest"
                                  : "the result is the best tree found until then");
      std::fflush(io.err);
    }
  }
  return r;
}

/* The wall-clock limit. A watcher thread raises a stop flag of the run's own
   when the wall clock passes the limit, or when the caller's stop flag rises
   (which it passes on, polled every few milliseconds): the searches and every
   engine in them read that one flag, so the limit ends a long step as promptly
   as the stop signal does, and the result is kept and written as after that
   signal (at least the depth-first-search forest). The watcher reads the wall
   clock every kWallPollMs milliseconds and costs the searches nothing. */
constexpr int kWallPollMs = 2;

class WallWatch {
 public:
  WallWatch(const std::atomic<int>* outer, int64_t end) : outer_(outer), end_(end) {}
  WallWatch(const WallWatch&) = delete;
  WallWatch& operator=(const WallWatch&) = delete;
  ~WallWatch() { finish(); }
  // Starts the watcher; false when no thread could be had (the limit is then
  // read only once, before the searches start, and the caller's flag is read
  // as it is).
  bool start() {
    try {
      thread_ = std::thread([this] { watch(); });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool passed() const { return wallClock() >= end_; }
  const std::atomic<int>* flag() const { return &stop_; }
  void raise() { stop_.store(1); }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      if (passed() || (outer_ != nullptr && outer_->load(std::memory_order_relaxed) != 0)) {
        stop_.store(1);
        return;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(kWallPollMs));
    }
  }

  const std::atomic<int>* outer_;
  int64_t end_;
  std::atomic<int> stop_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

RunReport runSearches(const Graph& g, const Settings& cfg, const RunOutputs& io) {
  if (!(cfg.budget.wall_limit > 0)) return runUntilStopped(g, cfg, io);
  WallWatch watch(io.stop, io.wallStart + limitMicros(cfg.budget.wall_limit));
  // Passed already (reading the graph took the time): stopped before the search began.
  RunOutputs inner = io;
  if (watch.passed() || (io.stop != nullptr && io.stop->load() != 0)) {
    watch.raise();
    inner.stop = watch.flag();
  } else if (watch.start()) {
    inner.stop = watch.flag();
  }
  RunReport r = runUntilStopped(g, cfg, inner);
  watch.finish();
  return r;
}

}  // namespace ranvik::detail
