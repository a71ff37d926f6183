// The library's public interface over the solver: graphs, options, solve, check.
#include "ranvik/ranvik.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "core/clock.h"
#include "core/graph.h"
#include "core/tree.h"
#include "io/check.h"
#include "io/formats.h"
#include "io/lire.h"
#include "io/settings.h"
#include "io/treeout.h"
#include "run/runner.h"

using namespace ranvik::detail;

// The record behind a ranvik::Graph, which only the library's own functions see.
struct ranvik::detail::GraphAccess {
  static const Graph& of(const ranvik::Graph& g) { return *g.g_; }
};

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
  need(timeLimit >= 0 && std::isfinite(timeLimit), "timeLimit must be a finite number of seconds, at least 0");
  need(std::isfinite(wallLimit), "wallLimit must be a finite number of seconds (0 or less for none)");
  need(runs >= -1 && runs <= INT32_MAX, "runs must be -1 (no budget) or 0 to 2147483647");
  need(threads >= 0 && threads <= kMaxThreads, "threads must be within 0.." + std::to_string(kMaxThreads));
  need(separatorRuns >= 1, "separatorRuns must be at least 1");
  need(flushes >= 1, "flushes must be at least 1");
  need(ratioMin >= 1 && ratioMax <= 99 && ratioMin <= ratioMax, "ratios must satisfy 1 <= ratioMin <= ratioMax <= 99");
  need(threshold >= 0, "threshold must be at least 0");
  // What set() was given, again: the list may have been written directly.
  Settings scratch;
  for (const auto& [name, value] : named) {
    const std::string fault = setOption(scratch, name, value);
    if (!fault.empty()) throw Error(fault);
  }
}

void Options::set(const std::string& name, const std::string& value) {
  Settings scratch;
  const std::string fault = setOption(scratch, name, value);
  if (!fault.empty()) throw Error(fault);
  // A switch left out records nothing: it changes nothing.
  if (findOptionNamed(name)->argument == OptionArgument::none && (value == "0" || value == "false")) return;
  named.emplace_back(name, value);
}

std::vector<OptionInfo> listOptions() {
  std::vector<OptionInfo> list;
  for (const OptionSpec& o : optionTable()) {
    OptionInfo info;
    std::string_view name = o.names[0];
    info.name = name.substr(name.find_first_not_of('-'));
    info.argument = o.shown;
    switch (o.argument) {
      case OptionArgument::none: info.kind = "switch"; break;
      case OptionArgument::word: info.kind = "word"; break;
      case OptionArgument::integer: info.kind = "integer"; break;
      case OptionArgument::twoIntegers: info.kind = "integers"; break;
      case OptionArgument::decimal: info.kind = "seconds"; break;
    }
    info.group = groupName(o.group);
    info.defaultValue = defaultWord(o);
    info.values = valuesText(o);
    info.help = o.help;
    info.programOnly = programOnly(o);
    list.push_back(std::move(info));
  }
  return list;
}

void Options::startFrom(const Result& earlier) { initialTree = earlier.parents; }

std::vector<int> Result::order() const {
  std::vector<int> parent(parents.size());
  for (size_t v = 0; v < parents.size(); v++) parent[v] = parents[v] + 1;
  return eliminationOrder(parent);
}

std::vector<int> Result::inversePermutation() const {
  const std::vector<int> perm = order();
  std::vector<int> iperm(perm.size());
  for (size_t k = 0; k < perm.size(); k++) iperm[static_cast<size_t>(perm[k])] = static_cast<int>(k);
  return iperm;
}

namespace {

// A seed for Options::randomSeed, within what the program's -s takes: from the
// system's random source, mixed with the clock in case that source repeats.
uint64_t drawSeed() {
  uint64_t s = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device source;
    s ^= (static_cast<uint64_t>(source()) << 32) | source();
  } catch (const std::exception&) {
    // No random source: the clock alone.
  }
  s ^= s >> 31;
  s *= 0x9e3779b97f4a7c15ULL;
  return (s >> 33) & 0x7fffffffULL;
}

Settings settingsOf(const Options& o, uint64_t seed) {
  Settings cfg;
  cfg.budget.time_limit = o.timeLimit;
  cfg.budget.wall_limit = o.wallLimit;
  cfg.budget.nb_runs = o.runs < 0 ? BudgetSettings().nb_runs : static_cast<int>(o.runs);
  cfg.budget.countWork = o.runs >= 0;
  cfg.budget.seed = seed;
  cfg.budget.threads = o.threads;
  cfg.methods.algo = o.method == Method::hybrid   ? BuildMethod::hybrid
                     : o.method == Method::greedy ? BuildMethod::greedy
                                                  : BuildMethod::separators;
  cfg.methods.useExact = o.exact;
  cfg.improvement.searchEjectionsInCriticalBranch = cfg.improvement.pullUpIndependentSubtrees = o.improve;
  cfg.separators.nbRunsSeparation = o.separatorRuns;
  cfg.separators.nbFlushes = o.flushes;
  cfg.separators.ratioMin = o.ratioMin;
  cfg.separators.ratioMax = o.ratioMax;
  cfg.separators.depthThreshold = o.threshold;
  cfg.methods.useFlow = o.flow;
  // The options set by name, after the typed fields (validate() has read them).
  for (const auto& [name, value] : o.named) {
    const std::string fault = setOption(cfg, name, value);
    if (!fault.empty()) throw Error(fault);
  }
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
  const detail::Graph& graph = GraphAccess::of(g);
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

  const uint64_t seed = options.randomSeed ? drawSeed() : options.seed;
  const Settings cfg = settingsOf(options, seed);
  // The searches reorder the neighbour arrays of the graph they are given: a
  // copy of its own for this solve, so that g stays as it was.
  const detail::Graph own = searchCopy(graph);
  std::atomic<int> stop{0};
  Events events;
  const auto t0 = std::chrono::steady_clock::now();
  RunOutputs io;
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
  // Past the wall limit the lower trees not yet reported are dropped, so that
  // slow callbacks do not hold the solve beyond it (the best is in the result).
  const bool wallBound = cfg.budget.wall_limit > 0;
  const int64_t wallEnd = io.wallStart + limitMicros(cfg.budget.wall_limit);
  auto deliver = [&] {
    std::vector<Progress> lower;
    {
      std::lock_guard<std::mutex> lock(events.mutex);
      lower.swap(events.lower);
    }
    for (const Progress& p : lower) {
      if (wallBound && wallClock() >= wallEnd) break;
      callbacks.progress(p);
    }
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
  r.seed = cfg.budget.seed;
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
  const CheckResult r = checkForest(GraphAccess::of(g), parents, 0);
  if (r.valid && height != nullptr) *height = r.height;
  return r.valid ? std::string() : r.violation;
}

namespace {

// The elimination tree of the ordering and its postorder, in the numbering of
// the steps (node k is the vertex eliminated k-th, so a parent comes after its
// children). Tables of n entries, allocated once per call of fill().
struct StepTree {
  std::vector<int> parent;  // -1 for a root
  std::vector<int> post;    // the nodes in postorder: children before parents, subtrees contiguous
  std::vector<int> first;   // the position in post of the first node of each node's subtree
};

// The parent of each step by the classic path-compressed climb: for each
// earlier neighbour j of step k, the highest ancestor found for j so far is
// made a child of k when it has no parent yet. Also counts the distinct edges.
StepTree eliminationTree(const detail::Graph& g, const std::vector<int>& order, const std::vector<int>& step,
                         int64_t& edges) {
  const int n = g.n;
  StepTree t;
  t.parent.assign(static_cast<size_t>(n), -1);
  std::vector<int> climb(static_cast<size_t>(n), -1);  // an ancestor of each step found so far
  std::vector<int> seen(static_cast<size_t>(n), -1);   // the last step that listed each step
  edges = 0;
  for (int k = 0; k < n; k++) {
    for (const int* p = g.neighbors[static_cast<size_t>(order[static_cast<size_t>(k)])]; *p != -1; p++) {
      int j = step[static_cast<size_t>(*p)];
      if (j >= k || seen[static_cast<size_t>(j)] == k) continue;
      seen[static_cast<size_t>(j)] = k;
      edges++;
      while (climb[static_cast<size_t>(j)] != -1 && climb[static_cast<size_t>(j)] != k) {
        const int up = climb[static_cast<size_t>(j)];
        climb[static_cast<size_t>(j)] = k;
        j = up;
      }
      if (climb[static_cast<size_t>(j)] == -1) {
        climb[static_cast<size_t>(j)] = k;
        t.parent[static_cast<size_t>(j)] = k;
      }
    }
  }
  // Children lists in increasing order, then the postorder by an explicit
  // stack (the tree can be a path of n nodes).
  std::vector<int> start, child;
  forestChildren(t.parent, 0, start, child);
  std::vector<int> next(start.begin(), start.end() - 1);  // the next child of each node to visit
  t.post.reserve(static_cast<size_t>(n));
  std::vector<int>& stack = climb;  // reused: the nodes whose subtree is being walked
  size_t top = 0;
  for (int root = 0; root < n; root++) {
    if (t.parent[static_cast<size_t>(root)] != -1) continue;
    stack[top++] = root;
    while (top > 0) {
      const int k = stack[top - 1];
      if (next[static_cast<size_t>(k)] < start[static_cast<size_t>(k) + 1]) {
        stack[top++] = child[static_cast<size_t>(next[static_cast<size_t>(k)]++)];
      } else {
        t.post.push_back(k);
        top--;
      }
    }
  }
  // A node's first is its first descendant's, a leaf's its own position: the
  // first child in postorder sets it for its parent.
  t.first.assign(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; i++) {
    const int k = t.post[static_cast<size_t>(i)];
    if (t.first[static_cast<size_t>(k)] == -1) t.first[static_cast<size_t>(k)] = i;
    const int p = t.parent[static_cast<size_t>(k)];
    if (p != -1 && t.first[static_cast<size_t>(p)] == -1) t.first[static_cast<size_t>(p)] = t.first[static_cast<size_t>(k)];
  }
  return t;
}

}  // namespace

// The entries of column j of L are the rows i whose row subtree holds j (the
// row subtree of i: the union of the tree paths from each earlier neighbour of
// i up to i). A column's count is then the sum, over its subtree, of weights
// that each row subtree puts on the tree: +1 on each of its leaves, -1 on the
// lowest common ancestor of each two leaves consecutive in postorder, -1 above
// its root. The leaves of row i are found walking the steps in postorder: an
// earlier neighbour j of i is a leaf when none of i's neighbours met before it
// lies in j's subtree. The common ancestors come from a union-find that links
// each step to its parent once its subtree is done. Near-linear in n + m.
Fill fill(const Graph& g, const std::vector<int>& order) {
  const detail::Graph& graph = GraphAccess::of(g);
  const int n = graph.n;
  if (static_cast<int64_t>(order.size()) != n)
    throw Error("the ordering has " + std::to_string(order.size()) + " vertices, the graph " + std::to_string(n));
  std::vector<int> step(static_cast<size_t>(n), -1);
  for (int k = 0; k < n; k++) {
    const int v = order[static_cast<size_t>(k)];
    if (v < 0 || v >= n)
      throw Error("the ordering's entry " + std::to_string(k) + ": vertex " + std::to_string(v) + " out of range 0.." +
                  std::to_string(n - 1));
    if (step[static_cast<size_t>(v)] != -1)
      throw Error("the ordering's entry " + std::to_string(k) + ": vertex " + std::to_string(v) + " already at entry " +
                  std::to_string(step[static_cast<size_t>(v)]));
    step[static_cast<size_t>(v)] = k;
  }
  Fill f;
  if (n == 0) return f;
  int64_t edges = 0;
  const StepTree t = eliminationTree(graph, order, step, edges);

  std::vector<int> weight(static_cast<size_t>(n), 0);
  for (int k = 0; k < n; k++) {
    if (t.post[static_cast<size_t>(t.first[static_cast<size_t>(k)])] == k)
      weight[static_cast<size_t>(k)]++;  // a leaf of the tree: its own row subtree is itself
    if (t.parent[static_cast<size_t>(k)] != -1) weight[static_cast<size_t>(t.parent[static_cast<size_t>(k)])]--;
  }
  std::vector<int> lastSeen(static_cast<size_t>(n), -1);  // per row: postorder position of its last neighbour met
  std::vector<int> lastLeaf(static_cast<size_t>(n), -1);  // per row: its last leaf
  std::vector<int> link(static_cast<size_t>(n));          // the union-find, a node its own root until linked
  for (int k = 0; k < n; k++) link[static_cast<size_t>(k)] = k;
  auto root = [&link](int x) {
    int r = x;
    while (link[static_cast<size_t>(r)] != r) r = link[static_cast<size_t>(r)];
    while (link[static_cast<size_t>(x)] != r) {
      const int next = link[static_cast<size_t>(x)];
      link[static_cast<size_t>(x)] = r;
      x = next;
    }
    return r;
  };
  for (int i = 0; i < n; i++) {
    const int j = t.post[static_cast<size_t>(i)];
    for (const int* p = graph.neighbors[static_cast<size_t>(order[static_cast<size_t>(j)])]; *p != -1; p++) {
      const int row = step[static_cast<size_t>(*p)];
      if (row <= j) continue;
      if (t.first[static_cast<size_t>(j)] > lastSeen[static_cast<size_t>(row)]) {
        weight[static_cast<size_t>(j)]++;
        if (lastLeaf[static_cast<size_t>(row)] != -1) weight[static_cast<size_t>(root(lastLeaf[static_cast<size_t>(row)]))]--;
        lastLeaf[static_cast<size_t>(row)] = j;
      }
      lastSeen[static_cast<size_t>(row)] = i;
    }
    if (t.parent[static_cast<size_t>(j)] != -1) link[static_cast<size_t>(j)] = t.parent[static_cast<size_t>(j)];
  }
  // The counts, summed up the tree in postorder; the depths, parents after children.
  std::vector<int>& count = weight;
  std::vector<int>& depth = lastSeen;
  for (int i = 0; i < n; i++) {
    const int j = t.post[static_cast<size_t>(i)];
    const int c = count[static_cast<size_t>(j)];
    if (t.parent[static_cast<size_t>(j)] != -1) count[static_cast<size_t>(t.parent[static_cast<size_t>(j)])] += c;
    f.nonzeros += c;
    f.flops += static_cast<double>(c) * c;
    f.front = std::max(f.front, c);
  }
  for (int k = n - 1; k >= 0; k--) {
    const int p = t.parent[static_cast<size_t>(k)];
    depth[static_cast<size_t>(k)] = p == -1 ? 1 : depth[static_cast<size_t>(p)] + 1;
    f.height = std::max(f.height, depth[static_cast<size_t>(k)]);
  }
  f.fill = f.nonzeros - n - edges;
  return f;
}

const char* version() { return RANVIK_VERSION; }

}  // namespace ranvik
