// Multilevel vertex separators of a weighted graph.
//
// The graph is coarsened by matchings (each vertex with the unmatched neighbour
// of the heaviest edge, low degrees first; where too many stay unmatched, as
// the leaves of a star do, vertices of degree at most two that share a
// neighbour are paired too) until about kCoarsenTo vertices remain or a
// matching no longer shrinks it. On the coarsest graph a side grown breadth
// first from a random vertex to half the weight, refined, gives a first edge
// bisection, the lightest cut of kInitialTries. On every level back up the
// bisection is projected and refined by moves of boundary vertices across, by
// the weight of cut edges they remove (a coarse edge weighs the edges it stands
// for). On the graph itself the cut's boundary on one side becomes the
// separator, refined by moves of separator vertices: a move takes one to a
// side and pulls its neighbours on the other side into the separator, the gain
// being the weight that leaves the separator. Each pass of either refinement
// makes the best moves by gain (the sides kept within their bound) and goes
// back to the best state it saw.
#include "construct/bisection.h"

#include <algorithm>
#include <limits>

namespace ranvik::detail {

namespace {

constexpr int kCoarsenTo = 100;
constexpr double kStallRatio = 0.95;      // a matching that keeps more of the vertices ends the coarsening
constexpr double kUnmatchedShare = 0.10;  // more unmatched vertices than this share: pairs through a neighbour
constexpr int kInitialTries = 8;  // first bisections of a coarsened graph (a small one gets one)
constexpr int kDegreeBuckets = 32;  // the matching visits vertices by degree up to this, then at random

// An addressable max-heap of vertices by their gain toward one side.
template <class Gain>
class GainHeap {
 public:
  GainHeap(std::vector<int>& heap, std::vector<int>& pos, Gain gain) : heap_(heap), pos_(pos), gain_(gain) {
    heap_.clear();
  }
  bool empty() const { return heap_.empty(); }
  int top() const { return heap_[0]; }
  void push(int v) {
    pos_[v] = static_cast<int>(heap_.size());
    heap_.push_back(v);
    up(pos_[v]);
  }
  void remove(int v) {
    const int i = pos_[v];
    if (i < 0) return;
    pos_[v] = -1;
    const int last = heap_.back();
    heap_.pop_back();
    if (i < static_cast<int>(heap_.size())) {
      heap_[i] = last;
      pos_[last] = i;
      up(i);
      down(pos_[last]);
    }
  }
  void update(int v) {
    const int i = pos_[v];
    if (i < 0) return;
    up(i);
    down(pos_[v]);
  }
  void clear() {
    for (int v : heap_) pos_[v] = -1;
    heap_.clear();
  }

 private:
  void up(int i) {
    const int v = heap_[i];
    const int64_t g = gain_(v);
    while (i > 0) {
      const int p = (i - 1) / 2;
      if (gain_(heap_[p]) >= g) break;
      heap_[i] = heap_[p];
      pos_[heap_[i]] = i;
      i = p;
    }
    heap_[i] = v;
    pos_[v] = i;
  }
  void down(int i) {
    const int size = static_cast<int>(heap_.size());
    const int v = heap_[i];
    const int64_t g = gain_(v);
    for (;;) {
      int c = 2 * i + 1;
      if (c >= size) break;
      if (c + 1 < size && gain_(heap_[c + 1]) > gain_(heap_[c])) c++;
      if (gain_(heap_[c]) <= g) break;
      heap_[i] = heap_[c];
      pos_[heap_[i]] = i;
      i = c;
    }
    heap_[i] = v;
    pos_[v] = i;
  }

  std::vector<int>& heap_;
  std::vector<int>& pos_;
  Gain gain_;
};

// A state of a bisection, compared by what the refinement wants first: sides
// within their bound, then a light separator, then even sides.
struct Score {
  int64_t over, separator, difference;
  bool operator<(const Score& b) const {
    if (over != b.over) return over < b.over;
    if (separator != b.separator) return separator < b.separator;
    return difference < b.difference;
  }
};

Score scoreOf(const int64_t pw[3], int64_t maxSide) {
  return {std::max<int64_t>(0, std::max(pw[0], pw[1]) - maxSide), pw[2], pw[0] > pw[1] ? pw[0] - pw[1] : pw[1] - pw[0]};
}

int64_t maxSideOf(const WeightedGraph& g, const SeparatorOptions& o) {
  return static_cast<int64_t>(static_cast<double>(g.totalWeight) * (1000.0 + o.imbalance) / 2000.0);
}

void weighSides(const WeightedGraph& g, const uint8_t* side, int64_t pw[3]) {
  pw[0] = pw[1] = pw[2] = 0;
  for (int v = 0; v < g.n; v++) pw[side[v]] += g.weight[v];
}

bool stopped(const SeparatorOptions& o) { return o.stop != nullptr && o.stop->load(std::memory_order_relaxed) != 0; }

template <class T>
void atLeast(std::vector<T>& v, int n, T fill) {
  if (static_cast<int>(v.size()) < n) v.resize(static_cast<size_t>(n), fill);
}

// Passes of moves from the separator on one level; side and pw are updated.
void refine(const WeightedGraph& g, const SeparatorOptions& o, SeparatorScratch& s, uint8_t* side, int64_t pw[3],
            Rng& rng) {
  const int n = g.n;
  const int64_t maxSide = maxSideOf(g, o);
  atLeast(s.toward[0], n, int64_t{0});
  atLeast(s.toward[1], n, int64_t{0});
  atLeast(s.posIn[0], n, -1);
  atLeast(s.posIn[1], n, -1);
  atLeast(s.locked, n, uint8_t{0});
  const int* start = g.start.data();
  const int* adj = g.adj.data();
  const int* w = g.weight.data();
  int64_t* toward0 = s.toward[0].data();
  int64_t* toward1 = s.toward[1].data();
  uint8_t* locked = s.locked.data();
  std::vector<int>& sep = s.queue;
  sep.clear();
  for (int v = 0; v < n; v++)
    if (side[v] == 2) sep.push_back(v);

  // Gain toward side t: the vertex's weight less its neighbours' on the other side.
  auto gain0 = [&](int v) { return w[v] - toward1[v]; };
  auto gain1 = [&](int v) { return w[v] - toward0[v]; };
  GainHeap<decltype(gain0)> heap0(s.heapOf[0], s.posIn[0], gain0);
  GainHeap<decltype(gain1)> heap1(s.heapOf[1], s.posIn[1], gain1);
  std::vector<int>& moves = s.moved;  // vertex * 4 + the side it left

  for (int pass = 0; pass < o.passes && !sep.empty(); pass++) {
    for (int i = static_cast<int>(sep.size()) - 1; i > 0; i--) std::swap(sep[i], sep[rng.draw() % (i + 1)]);
    for (int v : sep) {
      int64_t t0 = 0, t1 = 0;
      for (int j = start[v]; j < start[v + 1]; j++) {
        const int u = adj[j];
        if (side[u] == 0)
          t0 += w[u];
        else if (side[u] == 1)
          t1 += w[u];
      }
      toward0[v] = t0;
      toward1[v] = t1;
      heap0.push(v);
      heap1.push(v);
    }
    const Score initial = scoreOf(pw, maxSide);
    Score best = initial;
    size_t bestMoves = 0;
    moves.clear();
    const int limit = std::clamp(2 * static_cast<int>(sep.size()), 50, 400);
    int bad = 0;
    while (!heap0.empty() || !heap1.empty()) {
      int t;
      if (heap0.empty()) {
        t = 1;
      } else if (heap1.empty()) {
        t = 0;
      } else if (pw[0] > maxSide || pw[1] > maxSide) {
        t = pw[0] < pw[1] ? 0 : 1;
      } else {
        const int64_t g0 = gain0(heap0.top()), g1 = gain1(heap1.top());
        t = g0 > g1 ? 0 : g1 > g0 ? 1 : (pw[0] < pw[1] ? 0 : 1);
        const int v = t == 0 ? heap0.top() : heap1.top();
        if (pw[t] + w[v] > maxSide) t = 1 - t;
      }
      const int v = t == 0 ? heap0.top() : heap1.top();
      const int other = 1 - t;
      int64_t* towardT = t == 0 ? toward0 : toward1;
      int64_t* towardOther = t == 0 ? toward1 : toward0;
      heap0.remove(v);
      heap1.remove(v);
      locked[v] = 1;
      side[v] = static_cast<uint8_t>(t);
      pw[2] -= w[v];
      pw[t] += w[v];
      moves.push_back(v * 4 + 2);
      for (int j = start[v]; j < start[v + 1]; j++) {
        const int u = adj[j];
        if (side[u] == 2) {
          towardT[u] += w[v];
          if (t == 0)
            heap1.update(u);
          else
            heap0.update(u);
        } else if (side[u] == other) {
          side[u] = 2;
          pw[other] -= w[u];
          pw[2] += w[u];
          moves.push_back(u * 4 + other);
          int64_t u0 = 0, u1 = 0;
          for (int k = start[u]; k < start[u + 1]; k++) {
            const int x = adj[k];
            if (side[x] == 0) {
              u0 += w[x];
            } else if (side[x] == 1) {
              u1 += w[x];
            } else if (x != u) {
              towardOther[x] -= w[u];
              if (t == 0)
                heap0.update(x);
              else
                heap1.update(x);
            }
          }
          toward0[u] = u0;
          toward1[u] = u1;
          if (locked[u] == 0) {
            heap0.push(u);
            heap1.push(u);
          }
        }
      }
      const Score now = scoreOf(pw, maxSide);
      if (now < best) {
        best = now;
        bestMoves = moves.size();
        bad = 0;
      } else if (++bad > limit) {
        break;
      }
    }
    heap0.clear();
    heap1.clear();
    for (size_t i = moves.size(); i > bestMoves; i--) {
      const int v = moves[i - 1] >> 2, from = moves[i - 1] & 3;
      pw[side[v]] -= w[v];
      pw[from] += w[v];
      side[v] = static_cast<uint8_t>(from);
    }
    // The next pass's separator: this one's that stayed, and the vertices pulled in.
    size_t kept = 0;
    for (int v : sep)
      if (side[v] == 2) {
        sep[kept++] = v;
        locked[v] = 2;
      }
    sep.resize(kept);
    for (int m : moves) {
      const int v = m >> 2;
      if (side[v] == 2 && locked[v] != 2) sep.push_back(v);
      locked[v] = 2;
    }
    for (int m : moves) locked[m >> 2] = 0;
    for (int v : sep) locked[v] = 0;
    if (!(best < initial)) break;
  }
}

// Passes of moves of single boundary vertices across an edge bisection (sides 0
// and 1) by the cut's gain, each pass rolled back to its best state: the sides
// within their bound, then the lightest cut.
void refineEdges(const WeightedGraph& g, const SeparatorOptions& o, SeparatorScratch& s, uint8_t* side, Rng& rng) {
  if (g.n < 2) return;
  const int n = g.n;
  const int64_t maxSide = maxSideOf(g, o);
  atLeast(s.key, n, int64_t{0});
  atLeast(s.posIn[0], n, -1);
  atLeast(s.posIn[1], n, -1);
  atLeast(s.locked, n, uint8_t{0});
  int64_t* gain = s.key.data();
  uint8_t* locked = s.locked.data();
  auto gainOf = [&](int v) { return gain[v]; };
  GainHeap<decltype(gainOf)> heap0(s.heapOf[0], s.posIn[0], gainOf);
  GainHeap<decltype(gainOf)> heap1(s.heapOf[1], s.posIn[1], gainOf);
  std::vector<int>& moves = s.moved;
  std::vector<int>& boundary = s.queue;
  int64_t pw[2] = {0, 0};
  // gain: the weight of a vertex's edges across less that of the others; external: across.
  atLeast(s.toward[0], n, int64_t{0});
  int64_t* external = s.toward[0].data();
  int64_t cut = 0;
  for (int v = 0; v < n; v++) {
    pw[side[v]] += g.weight[v];
    int64_t across = 0, within = 0;
    for (int j = g.start[v]; j < g.start[v + 1]; j++) (side[g.adj[j]] != side[v] ? across : within) += g.edgeWeight[j];
    gain[v] = across - within;
    external[v] = across;
    cut += across;
  }
  cut /= 2;
  // Moving v updates the gains of its neighbours (undoing a move is one more move).
  auto flip = [&](int v) {
    const int from = side[v], to = 1 - from;
    cut -= gain[v];
    gain[v] = -gain[v];
    int64_t deg = 0;
    for (int j = g.start[v]; j < g.start[v + 1]; j++) deg += g.edgeWeight[j];
    external[v] = deg - external[v];
    side[v] = static_cast<uint8_t>(to);
    pw[from] -= g.weight[v];
    pw[to] += g.weight[v];
    for (int j = g.start[v]; j < g.start[v + 1]; j++) {
      const int u = g.adj[j];
      const int64_t e = g.edgeWeight[j];
      if (side[u] == to) {
        gain[u] -= 2 * e;
        external[u] -= e;
      } else {
        gain[u] += 2 * e;
        external[u] += e;
      }
    }
  };
  for (int pass = 0; pass < o.passes; pass++) {
    boundary.clear();
    for (int v = 0; v < n; v++)
      if (external[v] > 0) boundary.push_back(v);
    for (int i = static_cast<int>(boundary.size()) - 1; i > 0; i--) std::swap(boundary[i], boundary[rng.draw() % (i + 1)]);
    for (int v : boundary) (side[v] == 0 ? heap0 : heap1).push(v);
    auto overOf = [&]() { return std::max<int64_t>(0, std::max(pw[0], pw[1]) - maxSide); };
    const int64_t startCut = cut, startOver = overOf();
    int64_t bestCut = cut, bestOver = startOver;
    size_t bestMoves = 0;
    moves.clear();
    const int limit = std::clamp(static_cast<int>(boundary.size()), 50, 400);
    int bad = 0;
    for (;;) {
      int from;
      if (heap0.empty() && heap1.empty()) break;
      if (heap0.empty()) {
        from = 1;
      } else if (heap1.empty()) {
        from = 0;
      } else if (overOf() > 0) {
        from = pw[0] > pw[1] ? 0 : 1;
      } else {
        const int a = heap0.top(), b = heap1.top();
        from = gain[a] > gain[b] ? 0 : gain[b] > gain[a] ? 1 : (pw[0] > pw[1] ? 0 : 1);
        const int v = from == 0 ? a : b;
        if (pw[1 - from] + g.weight[v] > maxSide) from = 1 - from;
      }
      const int v = from == 0 ? heap0.top() : heap1.top();
      const int to = 1 - from;
      if (overOf() == 0 && pw[to] + g.weight[v] > maxSide) break;
      (from == 0 ? heap0 : heap1).remove(v);
      locked[v] = 1;
      flip(v);
      moves.push_back(v);
      for (int j = g.start[v]; j < g.start[v + 1]; j++) {
        const int u = g.adj[j];
        if (locked[u] != 0) continue;
        auto& h = side[u] == 0 ? heap0 : heap1;
        if (s.posIn[side[u]][u] >= 0)
          h.update(u);
        else
          h.push(u);
      }
      const int64_t over = overOf();
      if (over < bestOver || (over == bestOver && cut < bestCut)) {
        bestOver = over;
        bestCut = cut;
        bestMoves = moves.size();
        bad = 0;
      } else if (++bad > limit) {
        break;
      }
    }
    heap0.clear();
    heap1.clear();
    for (size_t i = moves.size(); i > bestMoves; i--) flip(moves[i - 1]);
    for (int v : moves) locked[v] = 0;
    if (bestOver >= startOver && bestCut >= startCut) break;
  }
}

// The boundary of the side whose boundary is lighter becomes the separator.
void separatorFromCut(const WeightedGraph& g, uint8_t* t) {
  const int n = g.n;
  int64_t boundary[2] = {0, 0};
  for (int v = 0; v < n; v++)
    for (int j = g.start[v]; j < g.start[v + 1]; j++)
      if (t[g.adj[j]] != t[v]) {
        boundary[t[v]] += g.weight[v];
        break;
      }
  const uint8_t from = boundary[0] <= boundary[1] ? 0 : 1;
  for (int v = 0; v < n; v++) {
    if (t[v] != from) continue;
    for (int j = g.start[v]; j < g.start[v + 1]; j++)
      if (t[g.adj[j]] == 1 - from) {
        t[v] = 2;
        break;
      }
  }
}

// The weight of the edges between sides 0 and 1.
int64_t cutOf(const WeightedGraph& g, const uint8_t* t) {
  int64_t cut = 0;
  for (int v = 0; v < g.n; v++)
    for (int j = g.start[v]; j < g.start[v + 1]; j++)
      if (t[g.adj[j]] != t[v]) cut += g.edgeWeight[j];
  return cut / 2;
}

// A first edge bisection of g: a side grown breadth first from a random vertex
// to half the weight, refined, the lightest cut of kInitialTries starts.
void initialCut(const WeightedGraph& g, const SeparatorOptions& o, SeparatorScratch& s, uint8_t* side, Rng& rng, int tries) {
  const int n = g.n;
  const int64_t maxSide = maxSideOf(g, o);
  std::vector<uint8_t>& trial = s.sides[1];
  atLeast(trial, n, uint8_t{0});
  std::vector<int> queue;
  queue.reserve(static_cast<size_t>(n));
  int64_t bestOver = 0, bestCut = 0;
  for (int attempt = 0; attempt < tries; attempt++) {
    uint8_t* t = attempt == 0 ? side : trial.data();
    std::fill(t, t + n, uint8_t{1});
    const int root = rng.draw() % n;
    queue.assign(1, root);
    t[root] = 0;
    int64_t grown = g.weight[root];
    const int64_t target = g.totalWeight / 2;
    for (size_t head = 0; head < queue.size() && grown < target; head++) {
      const int v = queue[head];
      for (int j = g.start[v]; j < g.start[v + 1] && grown < target; j++) {
        const int u = g.adj[j];
        if (t[u] != 1) continue;
        t[u] = 0;
        grown += g.weight[u];
        queue.push_back(u);
      }
    }
    refineEdges(g, o, s, t, rng);
    int64_t pw[2] = {0, 0};
    for (int v = 0; v < n; v++) pw[t[v]] += g.weight[v];
    const int64_t over = std::max<int64_t>(0, std::max(pw[0], pw[1]) - maxSide), cut = cutOf(g, t);
    if (attempt == 0 || over < bestOver || (over == bestOver && cut < bestCut)) {
      bestOver = over;
      bestCut = cut;
      if (attempt > 0) std::copy(t, t + n, side);
    }
  }
}

// Matches the vertices of f and builds the coarser graph into next; returns its
// vertex count.
int coarsen(const WeightedGraph& f, SeparatorScratch::Level& next, SeparatorScratch& s, Rng& rng, int64_t maxWeight) {
  const int n = f.n;
  const int* start = f.start.data();
  const int* adj = f.adj.data();
  const int* ew = f.edgeWeight.data();
  const int* w = f.weight.data();
  std::vector<int>& match = s.match;
  std::vector<int>& order = s.order;
  match.assign(static_cast<size_t>(n), -1);
  // A random order, then stably by degree (capped): leaves are matched first.
  std::vector<int>& perm = s.slot;
  perm.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) perm[i] = i;
  for (int i = n - 1; i > 0; i--) std::swap(perm[i], perm[rng.draw() % (i + 1)]);
  int count[kDegreeBuckets + 1] = {};
  for (int v = 0; v < n; v++) count[std::min(kDegreeBuckets, start[v + 1] - start[v])]++;
  for (int b = 0, sum = 0; b <= kDegreeBuckets; b++) {
    const int c = count[b];
    count[b] = sum;
    sum += c;
  }
  order.resize(static_cast<size_t>(n));
  for (int v : perm) order[count[std::min(kDegreeBuckets, start[v + 1] - start[v])]++] = v;

  int unmatched = 0;
  for (int v : order) {
    if (match[v] >= 0) continue;
    int best = -1, bestWeight = 0;
    for (int j = start[v]; j < start[v + 1]; j++) {
      const int u = adj[j];
      if (match[u] < 0 && ew[j] > bestWeight && w[v] + w[u] <= maxWeight) {
        best = u;
        bestWeight = ew[j];
      }
    }
    if (best >= 0) {
      match[v] = best;
      match[best] = v;
    } else {
      unmatched++;
    }
  }
  if (unmatched > kUnmatchedShare * n) {
    // Vertices of degree at most two left alone, paired through a common neighbour.
    for (int x = 0; x < n; x++) {
      int pending = -1;
      for (int j = start[x]; j < start[x + 1]; j++) {
        const int u = adj[j];
        if (match[u] >= 0 || start[u + 1] - start[u] > 2) continue;
        if (pending < 0) {
          pending = u;
        } else if (w[pending] + w[u] <= maxWeight) {
          match[pending] = u;
          match[u] = pending;
          pending = -1;
        }
      }
    }
  }
  std::vector<int>& map = next.map;
  map.assign(static_cast<size_t>(n), -1);
  int nc = 0;
  for (int v = 0; v < n; v++) {
    if (map[v] >= 0) continue;
    map[v] = nc;
    if (match[v] >= 0) map[match[v]] = nc;
    nc++;
  }

  WeightedGraph& c = next.g;
  c.n = nc;
  c.totalWeight = f.totalWeight;
  c.start.resize(static_cast<size_t>(nc) + 1);
  c.weight.resize(static_cast<size_t>(nc));
  c.adj.clear();
  c.edgeWeight.clear();
  std::vector<int>& slot = s.slot;
  slot.assign(static_cast<size_t>(nc), -1);
  int cv = 0;
  for (int v = 0; v < n; v++) {
    if (map[v] != cv) continue;  // the first member of each coarse vertex, in order
    c.start[cv] = static_cast<int>(c.adj.size());
    const int members[2] = {v, match[v] >= 0 ? match[v] : v};
    c.weight[cv] = w[v] + (members[1] != v ? w[members[1]] : 0);
    for (int k = 0; k < (members[1] != v ? 2 : 1); k++) {
      const int x = members[k];
      for (int j = start[x]; j < start[x + 1]; j++) {
        const int cu = map[adj[j]];
        if (cu == cv) continue;
        if (slot[cu] < 0) {
          slot[cu] = static_cast<int>(c.adj.size());
          c.adj.push_back(cu);
          c.edgeWeight.push_back(ew[j]);
        } else {
          c.edgeWeight[slot[cu]] += ew[j];
        }
      }
    }
    for (int j = c.start[cv]; j < static_cast<int>(c.adj.size()); j++) slot[c.adj[j]] = -1;
    cv++;
  }
  c.start[nc] = static_cast<int>(c.adj.size());
  return nc;
}

}  // namespace

int64_t findSeparator(const WeightedGraph& g, const SeparatorOptions& o, Rng& rng, SeparatorScratch& s,
                      std::vector<uint8_t>& side) {
  const int n = g.n;
  side.resize(static_cast<size_t>(n));
  const int64_t maxSide = maxSideOf(g, o);
  const int64_t maxWeight = std::max<int64_t>(1, 3 * g.totalWeight / (2 * kCoarsenTo));
  std::vector<uint8_t> candidate;
  Score best{0, 0, 0};
  int64_t bestSeparator = 0;
  for (int attempt = 0; attempt < std::max(1, o.tries); attempt++) {
    // The coarser graphs in s.levels[0 .. levels).
    size_t levels = 0;
    auto coarsest = [&]() -> const WeightedGraph& { return levels == 0 ? g : s.levels[levels - 1].g; };
    while (coarsest().n > kCoarsenTo) {
      if (stopped(o)) return 0;
      if (s.levels.size() <= levels) s.levels.emplace_back();
      const int n0 = coarsest().n;
      const int nc = coarsen(coarsest(), s.levels[levels], s, rng, maxWeight);
      if (nc == n0) break;
      levels++;
      if (nc > kStallRatio * n0) break;
    }
    // An edge bisection of the coarsest graph, projected and refined level by
    // level: a coarse edge's weight counts the edges it stands for, so the cut
    // is placed where few edges cross, which a separator of heavy coarse
    // vertices would not tell.
    std::vector<uint8_t>& coarse = s.sides[0];
    atLeast(coarse, coarsest().n, uint8_t{0});
    initialCut(coarsest(), o, s, coarse.data(), rng, levels > 0 ? kInitialTries : 1);
    std::vector<uint8_t>& out = attempt == 0 ? side : candidate;
    out.resize(static_cast<size_t>(n));
    if (levels == 0) std::copy(coarse.begin(), coarse.begin() + n, out.begin());
    for (size_t l = levels; l-- > 0;) {
      if (stopped(o)) return 0;
      const WeightedGraph& fine = l == 0 ? g : s.levels[l - 1].g;
      const std::vector<int>& map = s.levels[l].map;
      // Into the buffer the next level reads, the output at the finest.
      uint8_t* into = out.data();
      if (l > 0) {
        atLeast(s.sides[1], fine.n, uint8_t{0});
        into = s.sides[1].data();
      }
      for (int v = 0; v < fine.n; v++) into[v] = coarse[map[v]];
      refineEdges(fine, o, s, into, rng);
      if (l > 0) std::swap(s.sides[0], s.sides[1]);
    }
    // The cut's boundary on one side becomes the separator, refined on g.
    separatorFromCut(g, out.data());
    int64_t pw[3];
    weighSides(g, out.data(), pw);
    refine(g, o, s, out.data(), pw, rng);
    const Score score = scoreOf(pw, maxSide);
    if (attempt == 0 || score < best) {
      best = score;
      bestSeparator = pw[2];
      if (attempt > 0) side.swap(candidate);
    }
  }
  return bestSeparator;
}

}  // namespace ranvik::detail
