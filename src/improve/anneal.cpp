#include "improve/anneal.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/tree.h"

namespace ranvik::detail {

namespace {

// Temperature at a walk's start, as a share of a level's cost (n + 1), and at
// its end, in vertices of the deepest level. At the start a move that raises
// the forest by a level is kept about once in e^4 = 55 times, so that a walk
// crosses heights before it settles on the lowest it reaches (measured best on
// the small shared exact graphs; see bench/results/LOG.md).
constexpr double kStartLevelShare = 0.25;
constexpr double kEndTemperature = 0.01;
// Moves between two readings of the clock.
constexpr int kMovesPerClockRead = 64;
// The work per place of the order that a move's evaluation or a walk's start
// passes over (rate measured on the shared exact graphs).
constexpr int64_t kPlaceNanos = 9;
constexpr int64_t kPlaceNanosPerNeighbour = 1;

double uniform(Rng& rng) { return static_cast<double>(rng.draw()) / 2147483648.0; }

void shuffle(std::vector<int>& list, Rng& rng) {
  for (size_t i = list.size(); i > 1; i--) std::swap(list[i - 1], list[static_cast<size_t>(rng.draw()) % i]);
}

}  // namespace

void OrderAnnealing::load(const Graph& g) {
  n_ = g.n;
  start_.assign(static_cast<size_t>(n_) + 1, 0);
  adj_.clear();
  std::vector<int> row;
  for (int v = 0; v < n_; v++) {
    row.clear();
    for (const int* p = g.neighbors[static_cast<size_t>(v)]; *p >= 0; p++)
      if (*p != v) row.push_back(*p);
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
    adj_.insert(adj_.end(), row.begin(), row.end());
    start_[static_cast<size_t>(v) + 1] = static_cast<int>(adj_.size());
  }
  // A place's work grows with the vertex's neighbours: the graph's mean degree.
  placeNanos_ = kPlaceNanos + kPlaceNanosPerNeighbour * static_cast<int64_t>(adj_.size()) / std::max(1, n_);
  const size_t n = static_cast<size_t>(n_);
  order_.assign(n, 0);
  pos_.assign(n, 0);
  uf_.assign(n, 0);
  rank_.assign(n, 0);
  top_.assign(n, 0);
  parent_.assign(n, 0);
  depth_.assign(n, 0);
  deepest_.assign(n, 0);
  trialParent_.assign(n, 0);
  trialDepth_.assign(n, 0);
  trialDeepest_.assign(n, 0);
  fresh_.assign(n, 0);
  bestParent_.assign(n, 0);
  bestHeight_ = n_ + 1;
  moves_ = walkMoves_ = 0;
  walkLength_ = nextWalkLength_ = static_cast<int64_t>(kMovesPerVertex) * n_;
  walks_ = 0;
  inWalk_ = false;
}

int OrderAnnealing::evaluate(int first, int last, int heightCap) {
  std::vector<int>& parent = trialParent_;
  std::vector<int>& depth = trialDepth_;
  // The vertices after place last are in the current order's places and keep
  // their forest among themselves: each one's union-find link goes straight to
  // the top of its tree there (its parent comes before it, so its link is set),
  // and those whose parent comes at last or before are tops until the pass
  // below reaches their parent. Links to the parents instead made the finds
  // below climb whole branches, on every move.
  for (int i = last + 1; i < n_; i++) {
    const int v = order_[static_cast<size_t>(i)];
    const int p = parent_[static_cast<size_t>(v)];
    const bool inSuffix = p != 0 && pos_[static_cast<size_t>(p - 1)] > last;
    parent[static_cast<size_t>(v)] = inSuffix ? p : 0;
    uf_[static_cast<size_t>(v)] = inSuffix ? uf_[static_cast<size_t>(p - 1)] : v;
    rank_[static_cast<size_t>(v)] = inSuffix ? 0 : 1;
    top_[static_cast<size_t>(v)] = v;
  }
  const auto find = [this](int r) {
    while (uf_[static_cast<size_t>(r)] != r) {
      uf_[static_cast<size_t>(r)] = uf_[static_cast<size_t>(uf_[static_cast<size_t>(r)])];
      r = uf_[static_cast<size_t>(r)];
    }
    return r;
  };
  // From place last to place first: each vertex joins the components after it
  // that it touches, as the parent of their tops. The union-find links by rank
  // and keeps each component's top beside its root (top_): linking every
  // component under the new vertex instead grew long chains on the denser
  // graphs, and built the same forests more slowly (bench/results/LOG.md).
  for (int i = last; i >= first; i--) {
    const int v = order_[static_cast<size_t>(i)];
    uf_[static_cast<size_t>(v)] = v;
    rank_[static_cast<size_t>(v)] = 0;
    top_[static_cast<size_t>(v)] = v;
    parent[static_cast<size_t>(v)] = 0;
    int root = v;  // the union-find root of v's component so far
    for (int e = start_[static_cast<size_t>(v)]; e < start_[static_cast<size_t>(v) + 1]; e++) {
      const int u = adj_[static_cast<size_t>(e)];
      if (pos_[static_cast<size_t>(u)] < i) continue;
      const int r = find(u);
      if (r == root) continue;
      parent[static_cast<size_t>(top_[static_cast<size_t>(r)])] = v + 1;
      if (rank_[static_cast<size_t>(r)] > rank_[static_cast<size_t>(root)]) {
        uf_[static_cast<size_t>(root)] = r;
        root = r;
      } else {
        if (rank_[static_cast<size_t>(r)] == rank_[static_cast<size_t>(root)]) rank_[static_cast<size_t>(root)]++;
        uf_[static_cast<size_t>(r)] = root;
      }
      top_[static_cast<size_t>(root)] = v;
    }
  }
  // The places before first hold the vertices they held, and the places from
  // first on hold the same set: its components are the same sets, so each
  // vertex before first keeps its parent, and the top of each component takes
  // the parent of the component's top in the current forest (the first vertex
  // before it to touch the set). That top is the highest ancestor of any of the
  // component's vertices still at place first or later; the walks up from the
  // tops cross disjoint components.
  for (int i = 0; i < first; i++) {
    const int v = order_[static_cast<size_t>(i)];
    parent[static_cast<size_t>(v)] = parent_[static_cast<size_t>(v)];
  }
  int height = 0, deep = 0;
  for (int i = 0; i < n_; i++) {
    const int v = order_[static_cast<size_t>(i)];
    if (i >= first && first > 0 && parent[static_cast<size_t>(v)] == 0) {
      int top = v;
      for (int p = parent_[static_cast<size_t>(top)]; p != 0 && pos_[static_cast<size_t>(p - 1)] >= first;
           p = parent_[static_cast<size_t>(top)])
        top = p - 1;
      parent[static_cast<size_t>(v)] = parent_[static_cast<size_t>(top)];
    }
    const int p = parent[static_cast<size_t>(v)];
    const int d = p == 0 ? 1 : depth[static_cast<size_t>(p - 1)] + 1;
    depth[static_cast<size_t>(v)] = d;
    // Past the cap the move is refused whatever the rest: no need to finish.
    if (d > heightCap) return d;
    if (d > height) {
      height = d;
      deep = 0;
    }
    if (d == height) trialDeepest_[static_cast<size_t>(deep++)] = v;
  }
  trialDeepCount_ = deep;
  return height;
}

void OrderAnnealing::shift(int from, int to) {
  const auto b = order_.begin();
  const int lo = std::min(from, to), hi = std::max(from, to);
  if (from < to)
    std::rotate(b + from, b + from + 1, b + to + 1);
  else
    std::rotate(b + to, b + from, b + from + 1);
  for (int i = lo; i <= hi; i++) pos_[static_cast<size_t>(order_[static_cast<size_t>(i)])] = i;
}

void OrderAnnealing::startWalk(const std::vector<int>& best, Rng& rng) {
  for (int v = 0; v < n_; v++) fresh_[static_cast<size_t>(v)] = v;
  shuffle(fresh_, rng);
  if (walks_ % 2 == 0) {
    // The best forest's vertices by depth, ties in random order: an order that
    // keeps the forest (pos_ serves as the walk's stack; it is set again below).
    forestDepths(best, 1, depth_, pos_);
    std::stable_sort(fresh_.begin(), fresh_.end(),
                     [&](int a, int b) { return depth_[static_cast<size_t>(a)] < depth_[static_cast<size_t>(b)]; });
  } else {
    const auto degree = [&](int v) { return start_[static_cast<size_t>(v) + 1] - start_[static_cast<size_t>(v)]; };
    std::stable_sort(fresh_.begin(), fresh_.end(), [&](int a, int b) { return degree(a) > degree(b); });
  }
  order_.swap(fresh_);
  for (int i = 0; i < n_; i++) pos_[static_cast<size_t>(order_[static_cast<size_t>(i)])] = i;
  walks_++;
  walkMoves_ = 0;
  walkLength_ = nextWalkLength_;
  inWalk_ = true;
  accept(evaluate(0, n_ - 1, n_));
}

void OrderAnnealing::accept(int height) {
  height_ = height;
  deepCount_ = trialDeepCount_;
  parent_.swap(trialParent_);
  depth_.swap(trialDepth_);
  deepest_.swap(trialDeepest_);
}

void OrderAnnealing::keepIfLowest() {
  if (height_ >= bestHeight_) return;
  bestHeight_ = height_;
  bestParent_ = parent_;
}

int OrderAnnealing::run(const std::vector<int>& best, int64_t deadline, Rng& rng, int64_t maxMoves) {
  if (n_ < 2) {
    // One vertex or none: the order is the forest.
    if (bestHeight_ > n_) {
      std::fill(bestParent_.begin(), bestParent_.end(), 0);
      bestHeight_ = n_;
    }
    return bestHeight_;
  }
  const int64_t weight = static_cast<int64_t>(n_) + 1;
  const double startTemperature = kStartLevelShare * static_cast<double>(weight);
  for (int64_t count = 0; count < maxMoves; count++) {
    if (count % kMovesPerClockRead == 0) {
      if (clock_ != nullptr) clock_->charge(places_ * placeNanos_);
      places_ = 0;
      if (stopRequested(clock_) || clockNow(clock_) >= deadline) break;
    }
    if (!inWalk_ || walkMoves_ >= walkLength_) {
      places_ += n_;
      startWalk(best, rng);
      keepIfLowest();
    }
    // The vertex moved lies on a deepest branch: a vertex of the deepest level
    // or one of its ancestors, each of the branch's levels as likely. The
    // depths of the deepest level hang on these vertices' places most
    // directly; moves of the others mostly leave the cost as it is (measured
    // better than vertices drawn from the whole order; see bench/results/LOG.md).
    int x = deepest_[static_cast<size_t>(rng.draw() % deepCount_)];
    for (int up = rng.draw() % height_; up > 0; up--) x = parent_[static_cast<size_t>(x)] - 1;
    const int from = pos_[static_cast<size_t>(x)];
    int to = rng.draw() % (n_ - 1);
    if (to >= from) to++;
    const int64_t cost = height_ * weight + deepCount_;
    const double progress = static_cast<double>(walkMoves_) / static_cast<double>(walkLength_);
    const double temperature = startTemperature * (1.0 - progress) + kEndTemperature;
    // The annealing rule keeps a move of cost rise delta when delta <= 0 or
    // u < exp(-delta / temperature), that is delta < reach: a forest whose
    // height alone takes the cost past the current one plus reach is refused,
    // so its evaluation stops at the first vertex that deep (moves that raise
    // the forest are most of those refused late in a walk).
    const double u = uniform(rng);
    const double reach = u > 0.0 ? -temperature * std::log(u) : 1e18;
    const double capHeight = std::floor((static_cast<double>(cost) + reach) / static_cast<double>(weight));
    const int cap = capHeight >= static_cast<double>(n_) ? n_ : static_cast<int>(capHeight);
    shift(from, to);
    places_ += n_ - std::min(from, to);
    const int h = evaluate(std::min(from, to), std::max(from, to), cap);
    walkMoves_++;
    moves_++;
    bool keep = false;
    if (h <= cap) {
      const int64_t delta = h * weight + trialDeepCount_ - cost;
      keep = delta <= 0 || u < std::exp(-static_cast<double>(delta) / temperature);
    }
    if (keep) {
      accept(h);
      keepIfLowest();
    } else {
      shift(to, from);
    }
  }
  if (clock_ != nullptr) clock_->charge(places_ * placeNanos_);
  places_ = 0;
  return bestHeight_;
}

}  // namespace ranvik::detail
