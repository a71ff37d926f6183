// Treewidth lower bounds by contraction (minor-min-width): a vertex of least degree at a time is contracted.
#include "exact/treewidth.h"

#include <algorithm>
#include <bit>

#include "core/lists.h"

namespace ranvik::detail {

namespace {

constexpr uint64_t kFree = ~uint64_t{0};
constexpr uint64_t kRemoved = ~uint64_t{0} - 1;
// The work of one entry or slot touched, in nominal nanoseconds (measured on
// the shared graphs), and the steps between two readings of the clock.
constexpr int64_t kOpNanos = 12;
constexpr int kStepsPerTest = 64;
// Ties of the rule's first key whose common neighbours are counted at most.
constexpr int kTiesCounted = 8;

}  // namespace

int64_t Contraction::bytesFor(const Graph& g) {
  int64_t entries = 0;
  for (int v = 0; v < g.n; v++) entries += g.degree[v];
  // Lists with room to grow, two slots an edge, and the per-vertex tables.
  return entries * 2 * static_cast<int64_t>(sizeof(int)) + entries * 2 * static_cast<int64_t>(sizeof(uint64_t)) +
         static_cast<int64_t>(g.n) * 64;
}

uint64_t Contraction::keyOf(int a, int b) {
  if (a > b) std::swap(a, b);
  return static_cast<uint64_t>(a) << 32 | static_cast<uint32_t>(b);
}

size_t Contraction::slotOf(uint64_t key) const {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_) & edgeMask_;
}

bool Contraction::hasEdge(int a, int b) const {
  const uint64_t key = keyOf(a, b);
  for (size_t i = slotOf(key);; i = (i + 1) & edgeMask_) {
    if (edges_[i] == key) return true;
    if (edges_[i] == kFree) return false;
  }
}

// The edge, neither present nor in the lists yet, goes into the first removed
// or free slot of its run. Removed slots only come free at a rebuild, made
// once three quarters of the slots are taken.
void Contraction::addEdge(int a, int b) {
  if ((edgesUsed_ + 1) * 4 > edges_.size() * 3) rebuildEdges();
  const uint64_t key = keyOf(a, b);
  size_t i = slotOf(key);
  while (edges_[i] != kFree && edges_[i] != kRemoved) i = (i + 1) & edgeMask_;
  if (edges_[i] == kFree) edgesUsed_++;
  edges_[i] = key;
  ops_++;
}

void Contraction::removeEdge(int a, int b) {
  const uint64_t key = keyOf(a, b);
  for (size_t i = slotOf(key); edges_[i] != kFree; i = (i + 1) & edgeMask_) {
    if (edges_[i] == key) {
      edges_[i] = kRemoved;
      return;
    }
  }
}

// The edge table again from the lists (the edges never outnumber g's, and
// the table holds twice that many slots).
void Contraction::rebuildEdges() {
  std::fill(edges_.begin(), edges_.end(), kFree);
  edgesUsed_ = 0;
  for (int v = 0; v < n_; v++) {
    if (gone_[v]) continue;
    for (int w : adj_[v]) {
      if (w < v || gone_[w]) continue;
      const uint64_t key = keyOf(v, w);
      size_t i = slotOf(key);
      while (edges_[i] != kFree) i = (i + 1) & edgeMask_;
      edges_[i] = key;
      edgesUsed_++;
    }
    ops_ += static_cast<int64_t>(adj_[v].size());
  }
}

void Contraction::start(const Graph& g, Rule rule) {
  rule_ = rule;
  n_ = left_ = g.n;
  width_ = 0;
  ops_ = chargedOps_ = 0;
  adj_.assign(static_cast<size_t>(n_), {});
  deg_.assign(static_cast<size_t>(n_), 0);
  gone_.assign(static_cast<size_t>(n_), 0);
  std::vector<int> stamp(static_cast<size_t>(n_), -1);
  size_t edges = 0;
  for (int v = 0; v < n_; v++) {
    for (const int* p = g.neighbors[v]; *p != -1; p++) {
      const int u = *p;
      if (u == v || stamp[u] == v) continue;
      stamp[u] = v;
      adj_[v].push_back(u);
    }
    deg_[v] = static_cast<int>(adj_[v].size());
    edges += adj_[v].size();
  }
  size_t slots = 16;
  while (slots < edges + 16) slots *= 2;  // two slots an edge (edges counts both ends)
  edges_.assign(slots, kFree);
  edgeMask_ = slots - 1;
  shift_ = 64 - std::countr_zero(slots);
  rebuildEdges();
  allocBuckets(queue_, n_, std::max(1, n_));
  resetBuckets(queue_, std::max(1, n_));
  for (int v = n_ - 1; v >= 0; v--) bucketPush(queue_, v, deg_[v]);
}

void Contraction::release() {
  std::vector<std::vector<int>>().swap(adj_);
  std::vector<int>().swap(deg_);
  std::vector<char>().swap(gone_);
  std::vector<uint64_t>().swap(edges_);
  queue_ = BucketQueue{};
}

void Contraction::requeue(int v, int degree) {
  bucketRemove(queue_, v);
  deg_[v] = degree;
  bucketPush(queue_, v, degree);
}

// v's list without the vertices contracted away.
void Contraction::compact(int v) {
  std::vector<int>& a = adj_[v];
  ops_ += static_cast<int64_t>(a.size());
  a.erase(std::remove_if(a.begin(), a.end(), [&](int w) { return gone_[w] != 0; }), a.end());
}

int Contraction::commonWith(int u, int v) const {
  int c = 0;
  for (int w : adj_[v])
    if (w != u && hasEdge(u, w)) c++;
  return c;
}

// The neighbour of v (its list compacted) that v goes into.
int Contraction::chooseInto(int v) {
  const std::vector<int>& a = adj_[v];
  if (rule_ == LeastDegree) {
    int least = n_;
    for (int u : a) least = std::min(least, deg_[u]);
    int best = -1, bestCommon = 0, ties = 0;
    for (int u : a) {
      if (deg_[u] != least) continue;
      if (best >= 0 && ++ties > kTiesCounted) break;
      const int c = a.size() > 2 ? commonWith(u, v) : 0;
      ops_ += static_cast<int64_t>(a.size());
      if (best < 0 || c < bestCommon) {
        best = u;
        bestCommon = c;
      }
    }
    return best;
  }
  // The common neighbours of the first kTiesCounted * 4 neighbours.
  int best = -1, bestCommon = 0;
  const size_t looked = std::min(a.size(), static_cast<size_t>(kTiesCounted) * 4);
  for (size_t i = 0; i < looked; i++) {
    const int u = a[i];
    const int c = commonWith(u, v);
    ops_ += static_cast<int64_t>(a.size());
    const bool better = rule_ == FewestCommon ? c < bestCommon : c > bestCommon;
    if (best < 0 || better || (c == bestCommon && deg_[u] < deg_[best])) {
      best = u;
      bestCommon = c;
    }
  }
  return best;
}

void Contraction::step() {
  const int v = bucketTop(queue_);
  const int d = deg_[v];
  width_ = std::max(width_, d);
  bucketRemove(queue_, v);
  left_--;
  if (d == 0) {
    gone_[v] = 1;
    return;
  }
  compact(v);
  const int u = chooseInto(v);
  for (int w : adj_[v]) removeEdge(v, w);
  gone_[v] = 1;
  // v's neighbours become u's: those u already had lose one.
  int du = deg_[u] - 1;
  for (int w : adj_[v]) {
    if (w == u) continue;
    if (hasEdge(u, w)) {
      requeue(w, deg_[w] - 1);
    } else {
      addEdge(u, w);
      adj_[u].push_back(w);
      adj_[w].push_back(u);
      du++;
    }
  }
  ops_ += 2 * static_cast<int64_t>(adj_[v].size());
  requeue(u, du);
  std::vector<int>().swap(adj_[v]);
  if (adj_[u].size() > 2 * static_cast<size_t>(du) + 8) compact(u);
}

bool Contraction::contractTo(int left, WorkClock* clock, int64_t deadline) {
  int steps = 0;
  while (left_ > std::max(left, 0)) {
    step();
    if (++steps % kStepsPerTest != 0) continue;
    if (clock != nullptr) {
      clock->charge((ops_ - chargedOps_) * kOpNanos);
      chargedOps_ = ops_;
    }
    if (left_ > left && (stopRequested(clock) || clockNow(clock) >= deadline)) return false;
  }
  if (clock != nullptr) {
    clock->charge((ops_ - chargedOps_) * kOpNanos);
    chargedOps_ = ops_;
  }
  return true;
}

Graph Contraction::minor() const {
  std::vector<int> id(static_cast<size_t>(n_), -1);
  int count = 0;
  for (int v = 0; v < n_; v++)
    if (!gone_[v]) id[v] = count++;
  std::vector<int> heads(static_cast<size_t>(count), -1), sizes(static_cast<size_t>(count), 0);
  LNodePool pool;
  int entries = 0;
  for (int v = n_ - 1; v >= 0; v--) {
    if (gone_[v]) continue;
    const int a = id[v];
    for (auto it = adj_[v].rbegin(); it != adj_[v].rend(); ++it) {
      if (gone_[*it]) continue;
      heads[a] = newLNode(pool, id[*it], heads[a], 1);
      sizes[a]++;
      entries++;
    }
  }
  return newGraph(count, entries / 2, heads, pool, sizes, false, 0);
}

int contractionBound(const Graph& g, Contraction::Rule rule) {
  Contraction c;
  c.start(g, rule);
  c.contractTo(0, nullptr, INT64_MAX);
  return c.depthBound();
}

}  // namespace ranvik::detail
