// Subtree re-solve and top-chain search: exact forests for parts of a tree, and lower trees near it.
//
// Top windows: a subtree cut below its top levels, each subtree hanging under the
// cut replaced by a gadget that keeps every forest of the window convertible back.
//
// The window W holds the vertices of x's subtree within t levels of x. Each
// subtree T hanging below W (its root at level t + 1) has height h and an
// attachment set A, its neighbours in W, all on T's root path. The gadget graph
// is G[W] plus, for each T, a clique on A and a clique K of h new vertices joined
// to all of A. The current tree, with K as a chain in T's place, is a forest of
// the gadget graph as high as x's subtree. Conversely, from any forest F of the
// gadget graph: A is a clique, so its vertices lie on one root path of F, with
// a* the deepest; the vertices of K lie on that path too, k_above of them above
// a* and the others below it, so F is at least depth(a*) + h - k_above high.
// Removing every gadget vertex (a child then hangs under the nearest ancestor
// that stays) never deepens a vertex and lifts a* by at least k_above; T hung
// below a* in its old shape then ends no deeper than F's height. T's edges go to
// A (all above it), to x's ancestors (above the window), and to no other hanging
// subtree (hanging subtrees were not related in the old tree). A subtree with an
// empty attachment set needs no gadget: it hangs where x hung.
#include "improve/resolve.h"

#include <algorithm>
#include <numeric>

#include "core/clock.h"
#include "core/tree.h"

namespace ranvik::detail {

namespace {

// Children lists, a top-down order, depths (1 for a root), heights and subtree
// sizes of the forest; returns its height.
int analyse(const std::vector<int>& parent, int n, ResolveState& st) {
  forestChildren(parent, 1, st.childStart, st.childList);
  st.stack.reserve(static_cast<size_t>(n));  // the walks below hold at most n vertices
  st.order.clear();
  st.depth.resize(static_cast<size_t>(n));
  for (int v = 0; v < n; v++)
    if (parent[v] == 0) {
      st.order.push_back(v);
      st.depth[v] = 1;
    }
  for (size_t i = 0; i < st.order.size(); i++) {
    const int v = st.order[i];
    for (int c = st.childStart[v]; c < st.childStart[v + 1]; c++) {
      const int u = st.childList[c];
      st.depth[u] = st.depth[v] + 1;
      st.order.push_back(u);
    }
  }
  st.height.assign(static_cast<size_t>(n), 1);
  st.size.assign(static_cast<size_t>(n), 1);
  int h = 0;
  for (size_t i = st.order.size(); i-- > 0;) {
    const int v = st.order[i];
    h = std::max(h, st.depth[v]);
    if (parent[v] > 0) {
      const int f = parent[v] - 1;
      st.height[f] = std::max(st.height[f], st.height[v] + 1);
      st.size[f] += st.size[v];
    }
  }
  return h;
}

constexpr int kSettled = -1;

// What one attempt on a subtree or window ended with.
enum Attempt { Lowered, Open, Closed };  // Open: cut short, may succeed with more time
// Problems kept in memory at most; past it they are all forgotten.
constexpr size_t kMaxAttempts = 1 << 16;
// The work per vertex of a pass over the forest.
constexpr int64_t kScanNanosPerVertex = 4;

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL; }

// Processor time for the problem of key: base doubled per failed attempt before,
// at most an eighth of the time left (and base at least); 0 for a settled one.
int64_t budgetFor(ResolveState& st, uint64_t key, int64_t base, int64_t now, int64_t deadline) {
  const auto it = st.attempts.find(key);
  if (it == st.attempts.end()) return base;
  if (it->second == kSettled) return 0;
  const int64_t grown = base << std::min(it->second, 20);
  return std::max(base, std::min(grown, (deadline - now) / 8));
}

// Notes what a solve of the problem of key ended with, unless it found a lower forest.
void noteAttempt(ResolveState& st, uint64_t key, const ExactOutcome& out) {
  if (out.found) return;
  if (st.attempts.size() >= kMaxAttempts) st.attempts.clear();
  int& a = st.attempts[key];
  if (out.complete)
    a = kSettled;
  else if (a != kSettled)
    a++;
}

// Searches the loaded problem for a forest below upper. Only a lower forest is of
// use here, so the solver decides upper - 1 at once (a no settles the problem)
// instead of rising from its lower bound through heights that cannot help, and
// tries as roots first the vertices highest in the current tree (st.rank): the
// tree's own top is the likely top of a forest one lower.
ExactOutcome solveForLower(ExactSolver& solver, const ResolveState& st, int upper, int64_t deadline) {
  solver.setFromUpper(true);
  solver.setRootRanks(st.rank);
  return solver.solve(upper, deadline);
}

// The gadget graph of st.edges on count vertices, in st.gadget.
void buildGadget(ResolveState& st, int count) {
  Graph& q = st.gadget;
  q.n = count;
  q.m = static_cast<int>(st.edges.size());
  std::vector<int> degree(static_cast<size_t>(count), 0);
  for (const auto& [a, b] : st.edges) {
    degree[a]++;
    degree[b]++;
  }
  std::vector<size_t> start(static_cast<size_t>(count));
  q.nbrStore.assign(2 * st.edges.size() + static_cast<size_t>(count), -1);
  size_t off = 0;
  for (int v = 0; v < count; v++) {
    start[v] = off;
    off += static_cast<size_t>(degree[v]) + 1;
    degree[v] = 0;
  }
  for (const auto& [a, b] : st.edges) {
    q.nbrStore[start[a] + static_cast<size_t>(degree[a]++)] = b;
    q.nbrStore[start[b] + static_cast<size_t>(degree[b]++)] = a;
  }
  q.degree = SharedTable<int>(std::move(degree));
  q.neighbors = NeighborTable(q.nbrStore.data(), SharedTable<size_t>(std::move(start)));
}

// The subtrees hanging below the window of the first w entries of st.members
// (the vertices within t levels of x, st.local set on them): their roots,
// heights, sorted attachment sets and a key of each set. Returns the gadget
// size, w plus the height of the tallest subtree of each distinct attachment
// set, with st.gadgetOf giving each hanging subtree its group's first gadget
// vertex (-1 for an empty attachment set).
int hangingSubtrees(const Graph& g, ResolveState& st, int w, int t, int x) {
  st.hangRoot.clear();
  st.hangHeight.clear();
  st.attachStart.assign(1, 0);
  st.attach.clear();
  st.attachKey.clear();
  for (int i = 0; i < w; i++) {
    const int v = st.members[i];
    if (st.depth[v] - st.depth[x] != t - 1) continue;
    for (int c = st.childStart[v]; c < st.childStart[v + 1]; c++) {
      const int r = st.childList[c];
      const int stamp = ++st.stamp;
      st.stack.clear();
      st.stack.push_back(r);
      while (!st.stack.empty()) {
        const int u = st.stack.back();
        st.stack.pop_back();
        for (const int* p = g.neighbors[u]; *p != -1; p++)
          if (st.local[*p] >= 0 && st.mark[*p] != stamp) {
            st.mark[*p] = stamp;
            st.attach.push_back(st.local[*p]);
          }
        for (int d = st.childStart[u]; d < st.childStart[u + 1]; d++) st.stack.push_back(st.childList[d]);
      }
      std::sort(st.attach.begin() + st.attachStart.back(), st.attach.end());
      uint64_t key = st.attach.size() - static_cast<size_t>(st.attachStart.back());
      for (size_t j = static_cast<size_t>(st.attachStart.back()); j < st.attach.size(); j++)
        key = (key ^ static_cast<uint64_t>(st.attach[j])) * 0x9E3779B97F4A7C15ULL + 1;
      st.attachStart.push_back(static_cast<int>(st.attach.size()));
      st.attachKey.push_back(key);
      st.hangRoot.push_back(r);
      st.hangHeight.push_back(st.height[r]);
    }
  }
  // Groups of equal attachment sets: sorted by key, equal sets next to each other.
  const int k = static_cast<int>(st.hangRoot.size());
  st.hangOrder.resize(static_cast<size_t>(k));
  std::iota(st.hangOrder.begin(), st.hangOrder.end(), 0);
  auto sameSet = [&](int a, int b) {
    return st.attachKey[a] == st.attachKey[b] &&
           std::equal(st.attach.begin() + st.attachStart[a], st.attach.begin() + st.attachStart[a + 1],
                      st.attach.begin() + st.attachStart[b], st.attach.begin() + st.attachStart[b + 1]);
  };
  std::sort(st.hangOrder.begin(), st.hangOrder.end(), [&](int a, int b) {
    if (st.attachKey[a] != st.attachKey[b]) return st.attachKey[a] < st.attachKey[b];
    return std::lexicographical_compare(st.attach.begin() + st.attachStart[a], st.attach.begin() + st.attachStart[a + 1],
                                        st.attach.begin() + st.attachStart[b], st.attach.begin() + st.attachStart[b + 1]);
  });
  st.gadgetOf.assign(static_cast<size_t>(k), -1);
  int size = w;
  for (int i = 0; i < k;) {
    const int a = st.hangOrder[i];
    int j = i, h = 0;
    for (; j < k && sameSet(a, st.hangOrder[j]); j++) h = std::max(h, st.hangHeight[st.hangOrder[j]]);
    if (st.attachStart[a + 1] > st.attachStart[a]) {
      for (int q = i; q < j; q++) st.gadgetOf[st.hangOrder[q]] = size;
      size += h;
    }
    i = j;
  }
  return size;
}

// The top window of x's subtree: the most levels t (at least 2, fewer than x's
// height) whose gadget graph has at most maxWindow vertices, solved exactly
// below x's height. When Lowered, the forest in parent is changed.
Attempt resolveWindow(const Graph& g, ExactSolver& solver, ResolveState& st, std::vector<int>& parent, int x,
                   int maxWindow, int64_t ticks, int64_t deadline) {
  // The vertices of x's subtree by levels, as long as they fit the window.
  st.members.clear();
  st.members.push_back(x);
  for (size_t i = 0; i < st.members.size() && static_cast<int>(st.members.size()) <= maxWindow; i++) {
    const int v = st.members[i];
    if (st.depth[v] - st.depth[x] + 1 >= st.height[x] - 1) continue;  // at most height - 1 levels
    for (int c = st.childStart[v]; c < st.childStart[v + 1]; c++) st.members.push_back(st.childList[c]);
  }
  int t = st.depth[st.members.back()] - st.depth[x] + 1;
  if (static_cast<int>(st.members.size()) > maxWindow) t--;  // the last level does not fit whole
  int w = 0, size = maxWindow + 1;
  for (; t >= 2; t--) {
    w = 0;
    while (w < static_cast<int>(st.members.size()) && st.depth[st.members[w]] - st.depth[x] < t) w++;
    // Below t levels hangs a subtree of height at least height - t: when its
    // gadget could not fit, t is skipped without walking the subtrees (giving up
    // the rare case where that subtree has no neighbour in the window).
    if (w + st.height[x] - t > maxWindow) continue;
    for (int i = 0; i < w; i++) st.local[st.members[i]] = i;
    size = hangingSubtrees(g, st, w, t, x);
    if (size <= maxWindow) break;
    for (int i = 0; i < w; i++) st.local[st.members[i]] = -1;
  }
  if (t < 2) return Closed;

  // Edges: the window's own, then per group a clique on its attachment set, a
  // clique of its gadget vertices, and all edges between the two.
  st.edges.clear();
  for (int i = 0; i < w; i++)
    for (const int* p = g.neighbors[st.members[i]]; *p != -1; p++)
      if (st.local[*p] > i) st.edges.emplace_back(i, st.local[*p]);
  for (int i = 0; i < w; i++) st.local[st.members[i]] = -1;
  const int k = static_cast<int>(st.hangRoot.size());
  for (int q = 0; q < k; q++) {
    const int a = st.hangOrder[q];
    const int first = st.gadgetOf[a];
    if (first < 0 || (q > 0 && st.gadgetOf[st.hangOrder[q - 1]] == first)) continue;
    int h = 0;
    for (int r = q; r < k && st.gadgetOf[st.hangOrder[r]] == first; r++) h = std::max(h, st.hangHeight[st.hangOrder[r]]);
    const int* as = st.attach.data() + st.attachStart[a];
    const int na = st.attachStart[a + 1] - st.attachStart[a];
    for (int i = 0; i < na; i++)
      for (int j = i + 1; j < na; j++) st.edges.emplace_back(as[i], as[j]);
    for (int i = first; i < first + h; i++) {
      for (int j = i + 1; j < first + h; j++) st.edges.emplace_back(i, j);
      for (int j = 0; j < na; j++) st.edges.emplace_back(i, as[j]);
    }
  }
  uint64_t key = mix(mix(0, static_cast<uint64_t>(size)), static_cast<uint64_t>(st.height[x]));
  for (int i = 0; i < w; i++) key = mix(key, static_cast<uint64_t>(st.members[i]));
  for (const auto& [a, b] : st.edges) key = mix(key, static_cast<uint64_t>(a) << 32 | static_cast<uint64_t>(b));
  const int64_t now = clockNow(solver.clock());
  const int64_t budget = budgetFor(st, key, ticks, now, deadline);
  if (budget <= 0) return Closed;
  buildGadget(st, size);
  st.gadgetVerts.resize(static_cast<size_t>(size));
  std::iota(st.gadgetVerts.begin(), st.gadgetVerts.end(), 0);
  solver.load(st.gadget, st.gadgetVerts.data(), size);
  // Ranks: a window vertex its depth, a gadget vertex the depth of its place in
  // the chain that stands for its hanging subtrees (at level t + 1 onwards).
  st.rank.assign(static_cast<size_t>(size), 0);
  for (int i = 0; i < w; i++) st.rank[i] = st.depth[st.members[i]];
  for (int q = 0; q < k; q++) {
    const int first = st.gadgetOf[st.hangOrder[q]];
    if (first < 0 || (q > 0 && st.gadgetOf[st.hangOrder[q - 1]] == first)) continue;
    int h = 0;
    for (int r = q; r < k && st.gadgetOf[st.hangOrder[r]] == first; r++) h = std::max(h, st.hangHeight[st.hangOrder[r]]);
    for (int j = 0; j < h; j++) st.rank[first + j] = st.depth[x] + t + j;
  }
  const ExactOutcome out = solveForLower(solver, st, st.height[x], std::min(deadline, now + budget));
  noteAttempt(st, key, out);
  if (!out.found) return out.complete ? Closed : Open;

  // Back to the graph: gadget vertices spliced out, each hanging subtree below
  // the deepest vertex of its attachment set.
  const std::vector<int>& lp = solver.parents();
  const int above = parent[x];
  std::vector<int>& nd = st.newDepth;
  nd.assign(static_cast<size_t>(w), 0);
  std::vector<int>& np = st.stack;
  np.assign(static_cast<size_t>(w), -1);
  for (int i = 0; i < w; i++) {
    int p = lp[i];
    while (p >= w) p = lp[p];
    np[i] = p;
  }
  for (int i = 0; i < w; i++) {
    // Depth by walking up to a vertex already known; the walk is kept in hangOrder.
    st.hangOrder.clear();
    int y = i;
    while (y >= 0 && nd[y] == 0) {
      st.hangOrder.push_back(y);
      y = np[y];
    }
    int d = y >= 0 ? nd[y] : 0;
    for (size_t j = st.hangOrder.size(); j-- > 0;) nd[st.hangOrder[j]] = ++d;
  }
  for (int q = 0; q < k; q++) {
    int best = -1;
    for (int j = st.attachStart[q]; j < st.attachStart[q + 1]; j++)
      if (best < 0 || nd[st.attach[j]] > nd[best]) best = st.attach[j];
    parent[st.hangRoot[q]] = best >= 0 ? st.members[best] + 1 : above;
  }
  for (int i = 0; i < w; i++) parent[st.members[i]] = np[i] >= 0 ? st.members[np[i]] + 1 : above;
  return Lowered;
}

}  // namespace

int resolveSubtrees(const Graph& g, ExactSolver& solver, ResolveState& st, std::vector<int>& parent, int maxSize,
                    int64_t subtreeTicks, int64_t deadline, int maxWindow) {
  const int n = g.n;
  int h = analyse(parent, n, st);
  if (maxWindow > 0 && static_cast<int>(st.local.size()) != n) {
    st.local.assign(static_cast<size_t>(n), -1);
    st.mark.assign(static_cast<size_t>(n), 0);
    st.stamp = 0;
  }
  // Once every problem on a deepest branch is settled, windows (and the subtrees
  // solved whole) grow by a quarter of the limit: the next larger problems.
  const int window = maxWindow > 0 ? maxWindow + maxWindow / 4 * st.windowGrowth : 0;
  const int whole = std::max(maxSize, window);
  // Each replacement lowers one subtree; the count of passes is bounded all the same.
  for (int pass = 0; pass < 256; pass++) {
    // A pass scans the forest: its work is charged (rate measured on the shared graphs).
    if (solver.clock() != nullptr) solver.clock()->charge(static_cast<int64_t>(n) * kScanNanosPerVertex);
    int deepest = -1;
    for (int v = 0; v < n; v++)
      if (deepest < 0 || st.depth[v] > st.depth[deepest]) deepest = v;
    bool improved = false, open = false;
    for (int x = deepest; x >= 0 && !improved; x = parent[x] - 1) {
      if (st.size[x] < 2) continue;
      const int64_t now = clockNow(solver.clock());
      if (now >= deadline || stopRequested(solver.clock())) return h;
      if (st.size[x] > whole) {
        if (window == 0) break;
        const Attempt a = resolveWindow(g, solver, st, parent, x, window, subtreeTicks, deadline);
        improved = a == Lowered;
        open = open || a == Open;
        continue;
      }
      st.members.clear();
      st.stack.clear();
      st.stack.push_back(x);
      while (!st.stack.empty()) {
        const int v = st.stack.back();
        st.stack.pop_back();
        st.members.push_back(v);
        for (int c = st.childStart[v]; c < st.childStart[v + 1]; c++) st.stack.push_back(st.childList[c]);
      }
      std::sort(st.members.begin(), st.members.end());
      uint64_t key = mix(0, static_cast<uint64_t>(st.height[x]));
      for (int v : st.members) key = mix(key, static_cast<uint64_t>(v));
      const int64_t budget = budgetFor(st, key, subtreeTicks, now, deadline);
      if (budget <= 0) continue;
      solver.load(g, st.members.data(), static_cast<int>(st.members.size()));
      st.rank.resize(st.members.size());
      for (size_t i = 0; i < st.members.size(); i++) st.rank[i] = st.depth[st.members[i]];
      const ExactOutcome out = solveForLower(solver, st, st.height[x], std::min(deadline, now + budget));
      noteAttempt(st, key, out);
      if (!out.found) {
        // Cut short: the top window of at most half the subtree may still lower it.
        Attempt a = out.complete ? Closed : Open;
        if (a == Open && window > 0) {
          a = resolveWindow(g, solver, st, parent, x, std::min(window, st.size[x] / 2), subtreeTicks, deadline);
          improved = a == Lowered;
        }
        open = open || a == Open;
        continue;
      }
      const int above = parent[x];
      const std::vector<int>& local = solver.parents();
      for (size_t i = 0; i < st.members.size(); i++)
        parent[st.members[i]] = local[i] >= 0 ? st.members[local[i]] + 1 : above;
      improved = true;
    }
    if (!improved) {
      if (!open && window > 0 && window < n) st.windowGrowth++;
      break;
    }
    h = analyse(parent, n, st);
  }
  return h;
}

void releaseResolveTables(ResolveState& st) {
  ResolveState kept;
  kept.attempts.swap(st.attempts);
  kept.windowGrowth = st.windowGrowth;
  st = std::move(kept);
}

}  // namespace ranvik::detail
