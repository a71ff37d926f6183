// Nested dissection orderings, by METIS or by multilevel vertex separators, and
// the elimination tree of an ordering.
#include "construct/nested.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <limits>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifdef RANVIK_HAVE_METIS
#include <metis.h>
#endif

namespace ranvik::detail {

void NestedWorkspace::prepare(int n) {
  if (static_cast<int>(index.size()) < n) index.resize(static_cast<size_t>(n), -1);
  if (static_cast<int>(work.size()) < n) work.resize(static_cast<size_t>(n));
}

int eliminationTree(NestedWorkspace& ws, const Graph& g, const std::vector<int>& order, std::vector<int>& parent) {
  ws.prepare(g.n);
  const int k = static_cast<int>(order.size());
  int* position = ws.index.data();
  int* ancestor = ws.work.data();
  for (int i = 0; i < k; i++) position[order[i]] = i;
  // Each vertex v, in order, becomes the parent of the roots of the subtrees that
  // hold its earlier neighbours; the climbs to those roots are shortened by
  // pointing every vertex passed straight at v.
  for (int i = 0; i < k; i++) {
    const int v = order[i];
    ancestor[v] = -1;
    parent[v] = 0;
    const int* nb = g.neighbors[v];
    for (int j = 0, d = g.degree[v]; j < d; j++) {
      int r = nb[j];
      const int p = position[r];
      if (p < 0 || p >= i) continue;
      while (ancestor[r] != -1 && ancestor[r] != v) {
        const int next = ancestor[r];
        ancestor[r] = v;
        r = next;
      }
      if (ancestor[r] == -1) {
        ancestor[r] = v;
        parent[r] = v + 1;
      }
    }
  }
  // A parent comes later in the order than its children: depths from the end.
  int* depth = ancestor;
  int height = 0;
  for (int i = k - 1; i >= 0; i--) {
    const int v = order[i];
    depth[v] = parent[v] == 0 ? 1 : depth[parent[v] - 1] + 1;
    height = std::max(height, depth[v]);
  }
  for (int i = 0; i < k; i++) position[order[i]] = -1;
  return height;
}

namespace {

std::string optionError(const NestedOptions& o) {
  if (o.nseps != -1 && o.nseps < 1) return "nseps " + std::to_string(o.nseps) + " below 1";
  if (o.ufactor != -1 && o.ufactor < 1) return "ufactor " + std::to_string(o.ufactor) + " below 1";
  if (o.niter != -1 && o.niter < 1) return "niter " + std::to_string(o.niter) + " below 1";
  if (o.ccorder < -1 || o.ccorder > 1) return "ccorder " + std::to_string(o.ccorder) + " not 0 or 1";
  if (o.compress < -1 || o.compress > 1) return "compress " + std::to_string(o.compress) + " not 0 or 1";
  if (o.pfactor < -1) return "pfactor " + std::to_string(o.pfactor) + " below 0";
  if (o.seed < -1) return "seed " + std::to_string(o.seed) + " below 0";
  return "";
}

bool stopRequested(const NestedOptions& o) { return o.stop != nullptr && o.stop->load(std::memory_order_relaxed) != 0; }

// The set being ordered: the vertices of subset, or all of g's (local index =
// vertex) when it is null. ws.index holds the local indices of a subset.
struct VertexSet {
  const Graph& g;
  const std::vector<int>* subset;
  const NestedWorkspace& ws;

  int size() const { return subset != nullptr ? static_cast<int>(subset->size()) : g.n; }
  int vertex(int i) const { return subset != nullptr ? (*subset)[i] : i; }
  int local(int u) const { return subset != nullptr ? ws.index[u] : u; }
};

// Gives each vertex of subset (when there is one) its index in ws.index; false,
// with every index taken back and the message in res, when a vertex is out of
// range or listed twice.
bool indexSubset(NestedWorkspace& ws, const Graph& g, const std::vector<int>* subset, NestedResult& res) {
  if (subset == nullptr) return true;
  const int k = static_cast<int>(subset->size());
  for (int i = 0; i < k; i++) {
    const int v = (*subset)[i];
    if (v < 0 || v >= g.n || ws.index[v] != -1) {
      for (int j = 0; j < i; j++) ws.index[(*subset)[j]] = -1;
      res.message = "vertex " + std::to_string(v + 1) + " out of range or listed twice";
      return false;
    }
    ws.index[v] = i;
  }
  return true;
}

// Twins are merged only when that leaves at most this share of the vertices.
constexpr double kMergedShare = 0.85;
// Vertices of one hash compared with at most this many groups' first members.
constexpr int kTwinCandidates = 8;

// The subgraph the set induces in compressed rows by local index, each vertex's
// neighbours once, in increasing order and without itself (so that the ordering
// does not depend on the order of g's neighbour arrays, which searches shuffle),
// every edge of weight 1. False when its lists pass the range of int.
bool buildGraph(const VertexSet& s, int* mark, const int* weight, WeightedGraph& out) {
  const int k = s.size();
  const Graph& g = s.g;
  out.n = k;
  out.start.assign(static_cast<size_t>(k) + 1, 0);
  // Every vertex u, in increasing order, is appended to the lists of its
  // neighbours l: a list then comes out sorted, and a repeat of u is the entry
  // just appended (mark[w] == u). One pass counts, the second fills.
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < k; i++) mark[s.vertex(i)] = -1;
    for (int u = 0; u < k; u++) {
      const int v = s.vertex(u);
      const int* nb = g.neighbors[v];
      for (int j = 0, d = g.degree[v]; j < d; j++) {
        const int w = nb[j], l = s.local(w);
        if (l < 0 || l == u || mark[w] == u) continue;
        mark[w] = u;
        if (pass == 0)
          out.start[l + 1]++;
        else
          out.adj[out.start[l]++] = u;
      }
    }
    if (pass == 0) {
      int64_t total = 0;
      for (int l = 0; l < k; l++) {
        total += out.start[l + 1];
        if (total > std::numeric_limits<int>::max()) return false;
        out.start[l + 1] = static_cast<int>(total);
      }
      out.adj.resize(static_cast<size_t>(total));
    }
  }
  // The fill moved each start to the next list's: shift them back.
  for (int l = k; l > 0; l--) out.start[l] = out.start[l - 1];
  out.start[0] = 0;
  out.edgeWeight.assign(out.adj.size(), 1);
  out.weight.resize(static_cast<size_t>(k));
  out.totalWeight = 0;
  for (int u = 0; u < k; u++) {
    out.weight[u] = weight != nullptr ? weight[s.vertex(u)] : 1;
    out.totalWeight += out.weight[u];
  }
  return true;
}

// True when u and v (distinct, of equal degree, sorted lists) are adjacent and
// have the same neighbours besides each other.
bool twins(const WeightedGraph& g, int u, int v) {
  const int* a = g.adj.data() + g.start[u];
  const int* ae = g.adj.data() + g.start[u + 1];
  const int* b = g.adj.data() + g.start[v];
  const int* be = g.adj.data() + g.start[v + 1];
  if (!std::binary_search(a, ae, v)) return false;
  for (;;) {
    while (a != ae && *a == v) a++;
    while (b != be && *b == u) b++;
    if (a == ae || b == be) return a == ae && b == be;
    if (*a++ != *b++) return false;
  }
}

// Merges the vertices of g with identical closed neighbourhoods (a twin goes
// wherever its twin goes in a good ordering) into the weighted graph c: group i
// has the vertices members[groupStart[i] .. groupStart[i + 1]). False, with
// nothing built, when that would leave more than kMergedShare of the vertices.
bool mergeTwins(const WeightedGraph& g, NestedWorkspace& ws) {
  const int n = g.n;
  std::vector<int>& group = ws.component;
  std::vector<int>& byHash = ws.positions;
  std::vector<uint64_t> hash(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) {
    uint64_t h = splitmix64(static_cast<uint64_t>(v));
    for (int j = g.start[v]; j < g.start[v + 1]; j++) h += splitmix64(static_cast<uint64_t>(g.adj[j]));
    hash[v] = h;
  }
  byHash.resize(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) byHash[v] = v;
  std::sort(byHash.begin(), byHash.end(), [&](int a, int b) { return hash[a] < hash[b] || (hash[a] == hash[b] && a < b); });
  group.assign(static_cast<size_t>(n), -1);
  // A group is named by its first member (its least vertex) until numbered.
  int groups = n;
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && hash[byHash[j]] == hash[byHash[i]]) j++;
    int leaders[kTwinCandidates], nLeaders = 0;
    for (int p = i; p < j; p++) {
      const int v = byHash[p];
      const int d = g.start[v + 1] - g.start[v];
      int found = -1;
      for (int q = 0; q < nLeaders && found < 0; q++) {
        const int l = leaders[q];
        if (g.start[l + 1] - g.start[l] == d && twins(g, l, v)) found = l;
      }
      if (found >= 0) {
        group[v] = found;
        groups--;
      } else {
        group[v] = v;
        if (nLeaders < kTwinCandidates) leaders[nLeaders++] = v;
      }
    }
    i = j;
  }
  if (groups > kMergedShare * n) return false;
  // Groups numbered by their first members, members listed group after group.
  std::vector<int>& id = byHash;
  int count = 0;
  for (int v = 0; v < n; v++) id[v] = group[v] == v ? count++ : -1;
  ws.groupStart.assign(static_cast<size_t>(count) + 1, 0);
  for (int v = 0; v < n; v++) {
    group[v] = id[group[v]];
    ws.groupStart[group[v] + 1]++;
  }
  for (int i = 0; i < count; i++) ws.groupStart[i + 1] += ws.groupStart[i];
  ws.members.resize(static_cast<size_t>(n));
  std::vector<int>& fill = ws.queue;
  fill.assign(ws.groupStart.begin(), ws.groupStart.end() - 1);
  for (int v = 0; v < n; v++) ws.members[fill[group[v]]++] = v;

  WeightedGraph& c = ws.merged;
  c.n = count;
  c.totalWeight = g.totalWeight;
  c.start.resize(static_cast<size_t>(count) + 1);
  c.weight.assign(static_cast<size_t>(count), 0);
  c.adj.clear();
  c.edgeWeight.clear();
  std::vector<int>& slot = id;
  std::fill(slot.begin(), slot.begin() + count, -1);
  for (int cg = 0; cg < count; cg++) {
    c.start[cg] = static_cast<int>(c.adj.size());
    for (int m = ws.groupStart[cg]; m < ws.groupStart[cg + 1]; m++) {
      const int x = ws.members[m];
      c.weight[cg] += g.weight[x];
      for (int j = g.start[x]; j < g.start[x + 1]; j++) {
        const int cu = group[g.adj[j]];
        if (cu == cg) continue;
        if (slot[cu] < 0) {
          slot[cu] = static_cast<int>(c.adj.size());
          c.adj.push_back(cu);
          c.edgeWeight.push_back(1);
        } else {
          c.edgeWeight[slot[cu]]++;
        }
      }
    }
    for (int j = c.start[cg]; j < static_cast<int>(c.adj.size()); j++) slot[c.adj[j]] = -1;
  }
  c.start[count] = static_cast<int>(c.adj.size());
  return true;
}

// Orders the vertices perm[0 .. kept) of g in place by nested dissection: each
// part is a range of perm, split into its connected components or into side 0,
// side 1 and the separator, in that order, the sides then split in turn (an
// explicit stack: the parts' nesting can be as deep as the graph is large).
NestedStatus dissect(const WeightedGraph& g, const NestedOptions& o, NestedWorkspace& ws, std::vector<int>& perm,
                     int kept) {
  SeparatorOptions so;
  if (o.ufactor >= 0) so.imbalance = o.ufactor;
  if (o.niter >= 0) so.passes = o.niter;
  if (o.nseps >= 0) so.tries = o.nseps;
  so.stop = o.stop;
  Rng rng;
  rng.seed(static_cast<uint64_t>(std::max(0, o.seed)));
  std::vector<int>& loc = ws.local;
  loc.assign(static_cast<size_t>(g.n), -1);
  WeightedGraph& part = ws.part;
  std::vector<int>& comp = ws.component;
  std::vector<int>& queue = ws.queue;
  std::vector<int> arranged;
  std::vector<std::pair<int, int>> ranges;
  ranges.push_back({0, kept});
  while (!ranges.empty()) {
    if (stopRequested(o)) return NestedStatus::stopped;
    const auto [lo, hi] = ranges.back();
    ranges.pop_back();
    const int k = hi - lo;
    if (k <= 2) continue;  // any order of at most two vertices is as low as another
    for (int i = 0; i < k; i++) loc[perm[lo + i]] = i;
    part.n = k;
    part.start.resize(static_cast<size_t>(k) + 1);
    part.weight.resize(static_cast<size_t>(k));
    part.adj.clear();
    part.edgeWeight.clear();
    part.totalWeight = 0;
    for (int i = 0; i < k; i++) {
      const int v = perm[lo + i];
      part.start[i] = static_cast<int>(part.adj.size());
      part.weight[i] = g.weight[v];
      part.totalWeight += g.weight[v];
      for (int j = g.start[v]; j < g.start[v + 1]; j++) {
        const int l = loc[g.adj[j]];
        if (l < 0) continue;
        part.adj.push_back(l);
        part.edgeWeight.push_back(g.edgeWeight[j]);
      }
    }
    part.start[k] = static_cast<int>(part.adj.size());
    for (int i = 0; i < k; i++) loc[perm[lo + i]] = -1;
    if (part.adj.empty()) continue;

    // Connected components, each a range of its own.
    comp.assign(static_cast<size_t>(k), -1);
    int components = 0;
    for (int r = 0; r < k; r++) {
      if (comp[r] >= 0) continue;
      comp[r] = components;
      queue.assign(1, r);
      for (size_t head = 0; head < queue.size(); head++) {
        const int v = queue[head];
        for (int j = part.start[v]; j < part.start[v + 1]; j++)
          if (comp[part.adj[j]] < 0) {
            comp[part.adj[j]] = components;
            queue.push_back(part.adj[j]);
          }
      }
      components++;
    }
    arranged.resize(static_cast<size_t>(k));
    if (components > 1) {
      queue.assign(static_cast<size_t>(components) + 1, 0);
      for (int i = 0; i < k; i++) queue[comp[i] + 1]++;
      for (int c = 0; c < components; c++) queue[c + 1] += queue[c];
      for (int c = 0; c < components; c++)
        if (queue[c + 1] - queue[c] > 2) ranges.push_back({lo + queue[c], lo + queue[c + 1]});
      for (int i = 0; i < k; i++) arranged[queue[comp[i]]++] = perm[lo + i];
      std::copy(arranged.begin(), arranged.end(), perm.begin() + lo);
      continue;
    }
    if (static_cast<int64_t>(part.adj.size()) == static_cast<int64_t>(k) * (k - 1)) continue;  // a clique

    std::vector<uint8_t>& side = ws.side;
    findSeparator(part, so, rng, ws.separators, side);
    if (stopRequested(o)) return NestedStatus::stopped;
    int count[3] = {0, 0, 0};
    for (int i = 0; i < k; i++) count[side[i]]++;
    if (count[2] == 0) {
      // No separator (the sides cannot both be non-empty): the vertex of most
      // neighbours is taken off so that the part shrinks all the same.
      int top = 0;
      for (int i = 1; i < k; i++)
        if (part.start[i + 1] - part.start[i] > part.start[top + 1] - part.start[top]) top = i;
      for (int i = 0; i < k; i++) side[i] = 0;
      side[top] = 2;
      count[0] = k - 1;
      count[1] = 0;
      count[2] = 1;
    }
    int next[3] = {0, count[0], count[0] + count[1]};
    for (int i = 0; i < k; i++) arranged[next[side[i]]++] = perm[lo + i];
    std::copy(arranged.begin(), arranged.end(), perm.begin() + lo);
    if (count[0] > 2) ranges.push_back({lo, lo + count[0]});
    if (count[1] > 2) ranges.push_back({lo + count[0], lo + count[0] + count[1]});
  }
  return NestedStatus::ok;
}

// The ordering of the set by local index into out (k entries), or the reason it
// failed.
NestedResult orderLocal(const VertexSet& s, NestedWorkspace& ws, const NestedOptions& o, std::vector<int>& out) {
  NestedResult res;
  const int k = s.size();
  try {
    WeightedGraph& g = ws.graph;
    if (!buildGraph(s, ws.work.data(), o.weight, g)) {
      res.message = "the graph has too many edges for the ordering's indices";
      return res;
    }
    const bool merged = o.compress != 0 && mergeTwins(g, ws);
    const WeightedGraph& top = merged ? ws.merged : g;
    // The vertices of very high degree (pfactor) go last, the others are dissected.
    std::vector<int> perm;
    perm.reserve(static_cast<size_t>(top.n));
    int kept = top.n;
    if (o.pfactor > 0 && top.n > 0) {
      const double limit = o.pfactor / 10.0 * static_cast<double>(top.adj.size()) / top.n;
      for (int v = 0; v < top.n; v++)
        if (top.start[v + 1] - top.start[v] <= limit) perm.push_back(v);
      kept = static_cast<int>(perm.size());
      for (int v = 0; v < top.n; v++)
        if (top.start[v + 1] - top.start[v] > limit) perm.push_back(v);
    } else {
      for (int v = 0; v < top.n; v++) perm.push_back(v);
    }
    res.status = dissect(top, o, ws, perm, kept);
    if (res.status != NestedStatus::ok) {
      res.message = "stopped";
      return res;
    }
    out.resize(static_cast<size_t>(k));
    if (merged) {
      int at = 0;
      for (int c : perm)
        for (int m = ws.groupStart[c]; m < ws.groupStart[c + 1]; m++) out[at++] = ws.members[m];
    } else {
      std::copy(perm.begin(), perm.end(), out.begin());
    }
  } catch (const std::bad_alloc&) {
    res.status = NestedStatus::failed;
    res.message = "no memory for the ordering's tables";
  }
  return res;
}

// The ordering of the set by engine(set, local), which gives it by local index:
// the options checked (a bad one named after badOption), the subset indexed,
// the order mapped back to g's vertices and the indices taken back.
template <class Engine>
NestedResult orderSet(NestedWorkspace& ws, const Graph& g, const std::vector<int>* subset, const NestedOptions& opt,
                      const char* badOption, std::vector<int>& order, Engine engine) {
  order.clear();
  NestedResult res;
  const std::string bad = optionError(opt);
  if (!bad.empty()) {
    res.message = badOption + bad;
    return res;
  }
  ws.prepare(g.n);
  if (!indexSubset(ws, g, subset, res)) return res;
  VertexSet s{g, subset, ws};
  const int k = s.size();
  std::vector<int> local;
  res = engine(s, local);
  if (res.status == NestedStatus::ok) {
    order.resize(static_cast<size_t>(k));
    for (int i = 0; i < k; i++) order[i] = s.vertex(local[i]);
  }
  if (subset != nullptr)
    for (int v : *subset) ws.index[v] = -1;
  return res;
}

// The multilevel engine's ordering of the set.
NestedResult multilevelOrder(NestedWorkspace& ws, const Graph& g, const std::vector<int>* subset,
                             const NestedOptions& opt, std::vector<int>& order) {
  return orderSet(ws, g, subset, opt, "bad ordering option: ", order,
                  [&](const VertexSet& s, std::vector<int>& local) { return orderLocal(s, ws, opt, local); });
}

}  // namespace

#ifndef RANVIK_HAVE_METIS

bool nestedAvailable() { return false; }

namespace {

NestedResult metisOrder(NestedWorkspace&, const Graph&, const std::vector<int>*, const NestedOptions&,
                        std::vector<int>& order) {
  order.clear();
  NestedResult r;
  r.status = NestedStatus::unavailable;
  r.message = "nested dissection unavailable: built without METIS (install libmetis-dev, then configure again)";
  return r;
}

}  // namespace

#else

bool nestedAvailable() { return true; }

namespace {

// Outcomes of one ordering besides METIS's own return codes.
constexpr int kNotRun = 0;
constexpr int kTooLarge = -100;
constexpr int kNoMemory = -101;

std::string describe(int code) {
  switch (code) {
    case METIS_ERROR_INPUT:
      return "METIS refused its input";
    case METIS_ERROR_MEMORY:
      return "METIS ran out of memory";
    case METIS_ERROR:
      return "METIS failed";
    case kTooLarge:
      return "the graph has too many edges for METIS's indices";
    case kNoMemory:
      return "no memory for METIS's arrays";
    case kNotRun:
      return "METIS's process ended before its result";
    default:
      return "METIS returned " + std::to_string(code);
  }
}

// True when some edge of g joins two distinct vertices of the set.
bool hasEdge(const VertexSet& s) {
  for (int i = 0, k = s.size(); i < k; i++) {
    const int v = s.vertex(i);
    const int* nb = s.g.neighbors[v];
    for (int j = 0, d = s.g.degree[v]; j < d; j++)
      if (nb[j] != v && s.local(nb[j]) >= 0) return true;
  }
  return false;
}

// Builds METIS's arrays of the induced subgraph, each vertex's neighbours once,
// in increasing order and without itself (so that the ordering does not depend on
// the order of g's neighbour arrays, which searches shuffle), orders it and writes
// the local indices, first eliminated first, to out. Returns METIS_OK or the
// failure's code; the arrays are freed on return.
int orderLocal(const VertexSet& s, int* mark, const NestedOptions& o, int* out) {
  const int k = s.size();
  const Graph& g = s.g;
  try {
    std::vector<idx_t> xadj(static_cast<size_t>(k) + 1, 0);
    std::vector<idx_t> adjncy;
    // Every vertex u, in increasing order, is appended to the lists of its
    // neighbours l: a list then comes out sorted, and a repeat of u is the entry
    // just appended (mark[w] == u). One pass counts, the second fills.
    for (int pass = 0; pass < 2; pass++) {
      for (int i = 0; i < k; i++) mark[s.vertex(i)] = -1;
      for (int u = 0; u < k; u++) {
        const int v = s.vertex(u);
        const int* nb = g.neighbors[v];
        for (int j = 0, d = g.degree[v]; j < d; j++) {
          const int w = nb[j], l = s.local(w);
          if (l < 0 || l == u || mark[w] == u) continue;
          mark[w] = u;
          if (pass == 0)
            xadj[l + 1]++;
          else
            adjncy[xadj[l]++] = u;
        }
      }
      if (pass == 0) {
        int64_t total = 0;
        for (int l = 0; l < k; l++) {
          total += xadj[l + 1];
          if (total > std::numeric_limits<idx_t>::max()) return kTooLarge;
          xadj[l + 1] = static_cast<idx_t>(total);
        }
        adjncy.resize(static_cast<size_t>(total));
      }
    }
    // The fill moved each start to the next list's: shift them back.
    for (int l = k; l > 0; l--) xadj[l] = xadj[l - 1];
    xadj[0] = 0;

    idx_t options[METIS_NOPTIONS];
    METIS_SetDefaultOptions(options);
    options[METIS_OPTION_NUMBERING] = 0;
    if (o.seed >= 0) options[METIS_OPTION_SEED] = o.seed;
    if (o.nseps >= 0) options[METIS_OPTION_NSEPS] = o.nseps;
    if (o.ufactor >= 0) options[METIS_OPTION_UFACTOR] = o.ufactor;
    if (o.niter >= 0) options[METIS_OPTION_NITER] = o.niter;
    if (o.ccorder >= 0) options[METIS_OPTION_CCORDER] = o.ccorder;
    if (o.compress >= 0) options[METIS_OPTION_COMPRESS] = o.compress;
    if (o.pfactor >= 0) options[METIS_OPTION_PFACTOR] = o.pfactor;

    std::vector<idx_t> vwgt;
    if (o.weight != nullptr) {
      vwgt.resize(static_cast<size_t>(k));
      for (int u = 0; u < k; u++) vwgt[u] = o.weight[s.vertex(u)];
    }
    std::vector<idx_t> perm(static_cast<size_t>(k)), iperm(static_cast<size_t>(k));
    idx_t nv = k;
    const int rc = METIS_NodeND(&nv, xadj.data(), adjncy.data(), vwgt.empty() ? nullptr : vwgt.data(), options,
                                perm.data(), iperm.data());
    if (rc != METIS_OK) return rc;
    for (int i = 0; i < k; i++) out[i] = static_cast<int>(perm[i]);
    return METIS_OK;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

// METIS in this thread, the SIGTERM and SIGABRT handlers put back as they were.
int orderHere(const VertexSet& s, int* mark, const NestedOptions& o, int* out) {
  struct sigaction term, abrt;
  sigaction(SIGTERM, nullptr, &term);
  sigaction(SIGABRT, nullptr, &abrt);
  const int rc = orderLocal(s, mark, o, out);
  sigaction(SIGTERM, &term, nullptr);
  sigaction(SIGABRT, &abrt, nullptr);
  return rc;
}

int64_t micros(const struct timeval& t) { return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_usec; }

// Waits for the child, polling stop; false when stop ended it. status is the
// child's wait status, -1 when it was reaped elsewhere.
bool awaitChild(pid_t pid, const std::atomic<int>* stop, int& status, int64_t& cpuMicros) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  long sleepNanos = 50000;
  bool stopped = false;
  for (;;) {
    struct rusage ru;
    const pid_t r = wait4(pid, &status, WNOHANG, &ru);
    if (r == pid) {
      cpuMicros = micros(ru.ru_utime) + micros(ru.ru_stime);
      break;
    }
    if (r < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    if (!stopped && stop != nullptr && stop->load(std::memory_order_relaxed) != 0) {
      kill(pid, SIGKILL);
      stopped = true;
    }
    if (pidfd >= 0) {
      struct pollfd p = {pidfd, POLLIN, 0};
      poll(&p, 1, stop != nullptr ? 10 : -1);
    } else {
      struct timespec ts = {0, sleepNanos};
      nanosleep(&ts, nullptr);
      sleepNanos = std::min(sleepNanos * 2, 5000000L);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return !stopped;
}

// METIS in a child process, which writes its code and the order into a shared
// mapping: the caller's handlers and output are never touched.
NestedResult orderInChild(const VertexSet& s, int* mark, const NestedOptions& o, int* code, std::vector<int>& local) {
  NestedResult res;
  const int k = s.size();
  const size_t bytes = sizeof(int) * (static_cast<size_t>(k) + 1);
  void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    res.message = std::string("no shared memory for METIS's result: ") + std::strerror(errno);
    return res;
  }
  int* shared = static_cast<int*>(mem);
  shared[0] = kNotRun;
  const pid_t parentPid = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    res.message = std::string("cannot start METIS's process: ") + std::strerror(errno);
    munmap(mem, bytes);
    return res;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parentPid) _exit(1);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    shared[0] = orderLocal(s, mark, o, shared + 1);
    _exit(0);
  }
  int status = 0;
  const bool finished = awaitChild(pid, o.stop, status, res.childMicros);
  if (!finished) {
    res.status = NestedStatus::stopped;
    res.message = "stopped";
  } else if (status != -1 && WIFSIGNALED(status)) {
    res.message = "METIS's process ended by signal " + std::to_string(WTERMSIG(status));
  } else if (status != -1 && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
    res.message = "METIS's process failed";
  } else {
    *code = shared[0];
    if (*code == METIS_OK) {
      local.assign(shared + 1, shared + 1 + k);
      res.status = NestedStatus::ok;
    }
  }
  munmap(mem, bytes);
  return res;
}

NestedResult metisOrder(NestedWorkspace& ws, const Graph& g, const std::vector<int>* subset,
                        const NestedOptions& opt, std::vector<int>& order) {
  return orderSet(ws, g, subset, opt, "bad METIS option: ", order, [&](const VertexSet& s, std::vector<int>& local) {
    const int k = s.size();
    NestedResult res;
    int code = METIS_OK;
    if (!hasEdge(s)) {
      // Any order of an edgeless set is a forest of height 1.
      local.resize(static_cast<size_t>(k));
      for (int i = 0; i < k; i++) local[i] = i;
      res.status = NestedStatus::ok;
    } else if (opt.inChild) {
      res = orderInChild(s, ws.work.data(), opt, &code, local);
    } else {
      local.resize(static_cast<size_t>(k));
      code = orderHere(s, ws.work.data(), opt, local.data());
      if (code == METIS_OK) res.status = NestedStatus::ok;
    }
    if (res.status == NestedStatus::ok) {
      // A permutation of the set, or METIS's result is refused.
      int* seen = ws.work.data();
      for (int i = 0; i < k; i++) seen[s.vertex(i)] = 0;
      for (int i = 0; i < k && res.status == NestedStatus::ok; i++) {
        const int l = local[i];
        if (l < 0 || l >= k || seen[s.vertex(l)]++ != 0) {
          res.status = NestedStatus::failed;
          res.message = "METIS returned no permutation of the set";
        }
      }
    } else if (res.message.empty()) {
      res.message = describe(code);
    }
    return res;
  });
}

}  // namespace

#endif

NestedResult nestedOrder(NestedWorkspace& ws, const Graph& g, const std::vector<int>* subset,
                         const NestedOptions& opt, std::vector<int>& order) {
  if (opt.engine == NestedEngine::multilevel) return multilevelOrder(ws, g, subset, opt, order);
  return metisOrder(ws, g, subset, opt, order);
}

}  // namespace ranvik::detail
