// Exact tree depth of a vertex set of the graph: branching on the root, memoised decisions, lower bounds.
//
// decide(S, k) answers "is there an elimination tree of the connected set S of
// height at most k?": a root v is chosen and every component of S - v must have
// depth at most k - 1. Rules, all sound:
// - |S| <= k: yes (a chain of S).
// - Edge count: a tree of height k on s >= k vertices lets a vertex at depth d
//   have at most d - 1 neighbours above it, so S has at most (k-1)s - k(k-1)/2 edges.
// - Core: a subgraph of minimum degree k has treewidth at least k, hence depth
//   above k; the core is found by peeling the vertices of degree below k.
// - A vertex adjacent to all others of S can be taken as the root.
// - Root candidates: when the root v fails because a component C of S - v has
//   depth above k - 1, every root u outside C fails too (C stays connected in S - u,
//   and depth never falls on a superset), so only the vertices of C remain candidates.
// - Path: a depth-first stack of l vertices in S is a path, of depth
//   ceil(log2(l + 1)), and depth never falls on a superset.
// - Minimal separators: while a set has at most the limit of them, it branches on
//   its minimal separators of fewer than k vertices instead of its roots (see
//   separatorBranch); past the limit the set is marked and branches on roots.
//   A sparse set has a limit of a few per vertex: measured, its many separators
//   cost more than its roots, while dense sets gain from separators.
// Each decided set is memoised: a failure raises its lower bound to k + 1, a
// success records k and the root. The recursion depth is at most k, hence at
// most the number of loaded vertices.
#include "exact/exact.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <new>

#include "core/wordset.h"
#include "core/clock.h"

namespace ranvik::detail {

using wordset::andCount;
using wordset::clearBit;
using wordset::forEach;
using wordset::setBit;
using wordset::testBit;

namespace {

constexpr int kNoHeight = INT_MAX / 2;

// A set of average degree below this counts as sparse for the choice between
// separator and root branching (see decide).
constexpr int kDenseDegree = 3;

// Most edges of a graph of s vertices whose tree depth is at most k.
int64_t maxEdges(int s, int k) {
  if (s <= k) return static_cast<int64_t>(s) * (s - 1) / 2;
  return static_cast<int64_t>(k - 1) * s - static_cast<int64_t>(k) * (k - 1) / 2;
}

}  // namespace

ExactSolver::ExactSolver(int64_t memoBytes) : memoBytes_(memoBytes) {}

void ExactSolver::load(const Graph& g, const int* verts, int count) {
  n_ = count;
  const int oldW = W_;
  W_ = std::max(1, (count + 63) / 64);
  verts_.assign(verts, verts + count);
  if (static_cast<int>(localOf_.size()) != g.n) localOf_.assign(static_cast<size_t>(g.n), -1);
  for (int i = 0; i < count; i++) localOf_[verts[i]] = i;
  adj_.assign(static_cast<size_t>(count) * W_, 0);
  for (int i = 0; i < count; i++) {
    const int v = verts[i];
    uint64_t* r = adj_.data() + static_cast<size_t>(i) * W_;
    for (const int* p = g.neighbors[v]; *p != -1; p++) {
      const int j = localOf_[*p];
      if (j >= 0 && j != i) setBit(r, j);
    }
  }
  for (int i = 0; i < count; i++) localOf_[verts[i]] = -1;
  work_.assign(static_cast<size_t>(count) * W_, 0);
  alive_.assign(static_cast<size_t>(W_), 0);
  deg_.assign(static_cast<size_t>(count), 0);
  deg2_.assign(static_cast<size_t>(count), 0);
  queue_.assign(static_cast<size_t>(count) + 1, 0);
  parent_.assign(static_cast<size_t>(count), -1);
  if (static_cast<int>(levels_.size()) < count + 2) levels_.resize(static_cast<size_t>(count) + 2);
  topReady_ = false;
  lb_ = 0;
  knownLb_ = 0;
  rank_.clear();
  nodes_ = chargedNodes_ = 0;

  // The memo table starts small and doubles while the memory allows.
  if (slots_.empty() || W_ != oldW) {
    if (!resizeMemo(1024)) throw std::bad_alloc();
  } else {
    clearMemo();
  }
}

// False, the memo as it was, when the process has no memory for the new tables.
bool ExactSolver::resizeMemo(size_t cap) {
  // The new tables are made here first; once swapped in, these hold the old ones.
  std::vector<Slot> oldSlots;
  std::vector<Word> oldKeys;
  try {
    oldSlots.assign(cap, Slot{0, 0, 0, 0, 0, false});
    oldKeys.assign(cap * W_, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  oldSlots.swap(slots_);
  oldKeys.swap(keys_);
  const uint32_t oldGeneration = generation_;
  mask_ = cap - 1;
  maxUsed_ = cap / 10 * 7;
  generation_ = 1;
  used_ = 0;
  if (oldKeys.size() != oldSlots.size() * W_) return true;  // another width: nothing to keep
  for (size_t j = 0; j < oldSlots.size(); j++) {
    const Slot& sl = oldSlots[j];
    if (sl.stamp != oldGeneration) continue;
    const Word* key = oldKeys.data() + j * W_;
    size_t i = hashOf(key) & mask_;
    while (slots_[i].stamp == generation_) i = (i + 1) & mask_;
    slots_[i] = sl;
    slots_[i].stamp = generation_;
    std::copy(key, key + W_, keys_.data() + i * W_);
    used_++;
  }
  return true;
}

void ExactSolver::clearMemo() {
  used_ = 0;
  if (++generation_ == 0) {
    for (Slot& sl : slots_) sl.stamp = 0;
    generation_ = 1;
  }
}

uint64_t ExactSolver::hashOf(const Word* S) const { return wordset::hashOf(S, W_); }

int ExactSolver::find(const Word* S, uint64_t h) const {
  const uint32_t tag = static_cast<uint32_t>(h >> 32);
  for (size_t i = h & mask_;; i = (i + 1) & mask_) {
    const Slot& sl = slots_[i];
    if (sl.stamp != generation_) return -1;
    if (sl.hash == tag && std::equal(S, S + W_, keys_.data() + i * W_)) return static_cast<int>(i);
  }
}

void ExactSolver::record(const Word* S, uint64_t h, int lb, int ub, int root, bool manySeparators) {
  const uint32_t tag = static_cast<uint32_t>(h >> 32);
  size_t i = h & mask_;
  for (;; i = (i + 1) & mask_) {
    Slot& sl = slots_[i];
    if (sl.stamp != generation_) break;
    if (sl.hash == tag && std::equal(S, S + W_, keys_.data() + i * W_)) {
      sl.lb = std::max(sl.lb, lb);
      sl.manySeparators = sl.manySeparators || manySeparators;
      if (ub < sl.ub) {
        sl.ub = ub;
        sl.root = root;
      }
      return;
    }
  }
  if (used_ >= maxUsed_) {
    const size_t cap = slots_.size() * 2;
    const int64_t bytes = static_cast<int64_t>(cap * (sizeof(Slot) + sizeof(Word) * W_));
    if (bytes > memoBytes_ || !resizeMemo(cap)) {
      // Beyond the allowance, or beyond the memory the process has: then the
      // allowance shrinks to the memo's present size.
      if (bytes <= memoBytes_) memoBytes_ = bytes / 2;
      clearMemo();
    }
    for (i = h & mask_; slots_[i].stamp == generation_; i = (i + 1) & mask_) {
    }
  }
  used_++;
  slots_[i] = Slot{generation_, tag, lb, ub, root, manySeparators};
  std::copy(S, S + W_, keys_.data() + i * W_);
}

// The work of a search node: its set operations are a few passes over the set's
// words (rate measured on the shared exact graphs).
constexpr int64_t kNodeNanos = 1200;
constexpr int64_t kNodeNanosPerWord = 500;

void ExactSolver::chargeWork() {
  if (clock_ == nullptr) return;
  clock_->charge((nodes_ - chargedNodes_) * (kNodeNanos + kNodeNanosPerWord * W_));
  chargedNodes_ = nodes_;
}

bool ExactSolver::timeUp() {
  chargeWork();
  return stopRequested(clock_) || clockNow(clock_) >= deadline_;
}

// The components of set minus vertex without (-1 for none) into L.comps, W_ words
// each, their sizes into L.compSize. Returns their number.
int ExactSolver::split(const Word* set, int without, Level& L) {
  L.rest.assign(set, set + W_);
  if (without >= 0) clearBit(L.rest.data(), without);
  L.comps.clear();
  L.compSize.clear();
  Word* rest = L.rest.data();
  int c = 0;
  for (int w0 = 0; w0 < W_; w0++) {
    while (rest[w0] != 0) {
      const int start = w0 * 64 + std::countr_zero(rest[w0]);
      L.comps.resize(static_cast<size_t>(c + 1) * W_, 0);
      Word* C = L.comps.data() + static_cast<size_t>(c) * W_;
      clearBit(rest, start);
      setBit(C, start);
      int top = 0, size = 1;
      queue_[top++] = start;
      while (top > 0) {
        const Word* r = row(queue_[--top]);
        for (int w = 0; w < W_; w++) {
          Word nb = r[w] & rest[w];
          if (nb == 0) continue;
          rest[w] &= ~nb;
          C[w] |= nb;
          for (; nb != 0; nb &= nb - 1) {
            queue_[top++] = w * 64 + std::countr_zero(nb);
            size++;
          }
        }
      }
      L.compSize.push_back(size);
      c++;
    }
  }
  return c;
}

// Whether some other vertex v of S can replace u as the root: N(u) - v within S
// is inside N(v), so exchanging u and v in a tree rooted at u keeps it valid and
// as high. Of twins the lowest keeps its place; v has at least u's degree, so with
// the tie broken by number no chain of replacements comes back to u.
bool ExactSolver::dominated(int u, const Word* S) const {
  const Word* ru = row(u);
  int w1 = -1;
  for (int w = 0; w < W_ && w1 < 0; w++)
    if ((ru[w] & S[w]) != 0) w1 = w * 64 + std::countr_zero(ru[w] & S[w]);
  if (w1 < 0) return false;
  auto replaces = [&](int v) {
    if (v == u || (deg_[v] == deg_[u] && v > u)) return false;
    const Word* rv = row(v);
    for (int w = 0; w < W_; w++) {
      Word left = ru[w] & S[w] & ~rv[w];
      if (w == (v >> 6)) left &= ~(Word{1} << (v & 63));
      if (left != 0) return false;
    }
    return true;
  };
  if (replaces(w1)) return true;
  const Word* r1 = row(w1);
  for (int w = 0; w < W_; w++)
    for (Word x = r1[w] & S[w]; x != 0; x &= x - 1)
      if (replaces(w * 64 + std::countr_zero(x))) return true;
  return false;
}

bool ExactSolver::hasCore(const Word* S, int k) {
  Word* alive = alive_.data();
  std::copy(S, S + W_, alive);
  int top = 0, left = 0;
  forEach(S, W_, [&](int v) {
    deg2_[v] = deg_[v];
    left++;
    if (deg_[v] < k) {
      clearBit(alive, v);
      queue_[top++] = v;
    }
  });
  while (top > 0) {
    const int v = queue_[--top];
    left--;
    const Word* r = row(v);
    for (int w = 0; w < W_; w++)
      for (Word x = r[w] & alive[w]; x != 0; x &= x - 1) {
        const int u = w * 64 + std::countr_zero(x);
        if (--deg2_[u] < k) {
          clearBit(alive, u);
          queue_[top++] = u;
        }
      }
  }
  return left > 0;
}

// Inserts into L.seps the neighbourhoods of the components of S - X that are not
// empty and not listed yet. False when the list outgrows the limit.
bool ExactSolver::addSeparators(const Word* S, const Word* X, int limit, Level& L) {
  Word* cut = L.cut.data();
  for (int w = 0; w < W_; w++) cut[w] = S[w] & ~X[w];
  const int c = split(cut, -1, gen_);
  for (int i = 0; i < c; i++) {
    const Word* D = gen_.comps.data() + static_cast<size_t>(i) * W_;
    std::fill(cut, cut + W_, 0);
    forEach(D, W_, [&](int v) {
      const Word* r = row(v);
      for (int w = 0; w < W_; w++) cut[w] |= r[w];
    });
    int size = 0;
    for (int w = 0; w < W_; w++) {
      cut[w] &= S[w] & ~D[w];
      size += std::popcount(cut[w]);
    }
    if (size == 0) continue;
    const size_t mask = L.sepTable.size() - 1;
    size_t j = hashOf(cut) & mask;
    bool known = false;
    for (; L.sepTable[j] >= 0; j = (j + 1) & mask) {
      const Word* T = L.seps.data() + static_cast<size_t>(L.sepTable[j]) * W_;
      if (std::equal(cut, cut + W_, T)) {
        known = true;
        break;
      }
    }
    if (known) continue;
    const int id = static_cast<int>(L.sepSize.size());
    if (id >= limit) return false;
    L.sepTable[j] = id;
    L.seps.insert(L.seps.end(), cut, cut + W_);
    L.sepSize.push_back(size);
  }
  return true;
}

// All inclusion-minimal separators of the connected set S into L.seps (W_ words
// each) and their sizes into L.sepSize: the neighbourhoods of the components of
// S - N[v] for every v, closed under taking, for a separator T and x in T, the
// neighbourhoods of the components of S - (T + N(x)); this closure yields every
// minimal separator. Returns their number, -1 past the limit or when aborted.
int ExactSolver::minimalSeparators(const Word* S, int limit, Level& L) {
  L.seps.clear();
  L.sepSize.clear();
  size_t tableSize = 64;
  while (tableSize < 2 * static_cast<size_t>(limit)) tableSize *= 2;
  L.sepTable.assign(tableSize, -1);
  L.cut.assign(static_cast<size_t>(W_), 0);
  cur_.assign(static_cast<size_t>(W_), 0);
  Word* X = cur_.data();
  bool ok = true;
  forEach(S, W_, [&](int v) {
    if (!ok) return;
    const Word* r = row(v);
    for (int w = 0; w < W_; w++) X[w] = r[w] & S[w];
    setBit(X, v);
    ok = addSeparators(S, X, limit, L);
  });
  for (size_t i = 0; ok && i < L.sepSize.size(); i++) {
    if ((++nodes_ & 63) == 0 && timeUp()) aborted_ = true;
    if (aborted_) return -1;
    // The separator is copied: the list may move while it grows.
    L.rest.assign(L.seps.begin() + static_cast<std::ptrdiff_t>(i * W_),
                  L.seps.begin() + static_cast<std::ptrdiff_t>((i + 1) * W_));
    for (int w0 = 0; ok && w0 < W_; w0++)
      for (Word bits = L.rest[w0]; ok && bits != 0; bits &= bits - 1) {
        const int x = w0 * 64 + std::countr_zero(bits);
        const Word* r = row(x);
        const Word* T = L.seps.data() + i * W_;
        for (int w = 0; w < W_; w++) X[w] = T[w] | (r[w] & S[w]);
        ok = addSeparators(S, X, limit, L);
      }
  }
  return ok ? static_cast<int>(L.sepSize.size()) : -1;
}

// "Depth of S at most k?" by its minimal separators. The top chain of an optimal
// tree of a connected set that is not a chain separates the set; a minimal
// separator T inside it, placed on top, then in each component D of S - T the
// chain's vertices in D above the components of S minus the chain, is no
// deeper. So the depth is at most k exactly when some minimal separator T of at
// most k - 1 vertices leaves components of depth at most k - |T| each; the
// depth is at least the least of |T| + (bound of its worst component) over all
// minimal separators, and at most |S|. Unknown when the set has too many.
int ExactSolver::separatorBranch(const Word* S, int s, int k, int limit, int lev, uint64_t h) {
  Level& L = levels_[lev];
  const int ns = minimalSeparators(S, limit, L);
  if (aborted_) return Aborted;
  if (ns < 0) return Unknown;
  int failBound = s;
  L.order.clear();
  for (int i = 0; i < ns; i++) {
    if (L.sepSize[i] <= k - 1)
      L.order.push_back(i);
    else
      failBound = std::min(failBound, L.sepSize[i] + 1);
  }
  std::stable_sort(L.order.begin(), L.order.end(), [&](int a, int b) { return L.sepSize[a] < L.sepSize[b]; });
  L.cand.assign(static_cast<size_t>(W_), 0);
  for (int i : L.order) {
    const Word* T = L.seps.data() + static_cast<size_t>(i) * W_;
    const int t = L.sepSize[i], kk = k - t;
    for (int w = 0; w < W_; w++) L.cand[w] = S[w] & ~T[w];
    const int c = split(L.cand.data(), -1, L);
    int bad = -1;
    L.compOrder.clear();
    for (int j = 0; j < c && bad < 0; j++) {
      const int size = L.compSize[j];
      if (size <= kk) continue;
      const Word* C = L.comps.data() + static_cast<size_t>(j) * W_;
      const int atC = find(C, hashOf(C));
      if (kk <= 0 || (atC >= 0 && slots_[atC].lb > kk)) {
        bad = j;
      } else if (atC < 0 || slots_[atC].ub > kk) {
        L.compOrder.push_back(j);
      }
    }
    if (bad < 0) {
      std::stable_sort(L.compOrder.begin(), L.compOrder.end(),
                       [&](int a, int b) { return L.compSize[a] > L.compSize[b]; });
      for (int j : L.compOrder) {
        const int r = decide(L.comps.data() + static_cast<size_t>(j) * W_, L.compSize[j], kk, lev + 1);
        if (r == Aborted) return Aborted;
        if (r == No) {
          bad = j;
          break;
        }
      }
    }
    if (bad >= 0) {
      const Word* C = L.comps.data() + static_cast<size_t>(bad) * W_;
      const int atC = find(C, hashOf(C));
      failBound = std::min(failBound, t + std::max(kk + 1, atC >= 0 ? slots_[atC].lb : 0));
      continue;
    }
    // The chain of T on top, each step memoised with its root so that a tree
    // can be built from the memo.
    std::copy(S, S + W_, L.cand.begin());
    int left = k;
    forEach(T, W_, [&](int v) {
      record(L.cand.data(), hashOf(L.cand.data()), 0, left, v);
      clearBit(L.cand.data(), v);
      left--;
    });
    return Yes;
  }
  record(S, h, std::max(k + 1, failBound), kNoHeight, -1);
  return No;
}

int ExactSolver::decide(const Word* S, int s, int k, int lev) {
  if (s <= k) return Yes;
  if (k <= 1) return No;  // a connected set of two vertices or more
  if ((++nodes_ & 255) == 0 && timeUp()) aborted_ = true;
  if (aborted_) return Aborted;
  const uint64_t h = hashOf(S);
  const int at = find(S, h);
  if (at >= 0) {
    if (slots_[at].lb > k) return No;
    if (slots_[at].ub <= k) return Yes;
  }
  int64_t twiceEdges = 0;
  int universal = -1;
  forEach(S, W_, [&](int v) {
    deg_[v] = andCount(row(v), S, W_);
    twiceEdges += deg_[v];
    if (deg_[v] == s - 1 && universal < 0) universal = v;
  });
  if (twiceEdges / 2 > maxEdges(s, k) || hasCore(S, k)) {
    record(S, h, k + 1, kNoHeight, -1);
    return No;
  }
  if (universal < 0) {
    const int bound = contractionBound(S);
    if (bound > k) {
      record(S, h, bound, kNoHeight, -1);
      return No;
    }
  }

  if (universal < 0) {
    const int bound = pathBoundOf(S);
    if (bound > k) {
      record(S, h, bound, kNoHeight, -1);
      return No;
    }
  }
  // A sparse set keeps the separator branching only while it has very few.
  const int limit = twiceEdges < static_cast<int64_t>(kDenseDegree) * s
                        ? static_cast<int>(std::min<int64_t>(sepLimit_, static_cast<int64_t>(sparseSepPerVertex_) * s))
                        : sepLimit_;
  if (universal < 0 && limit > 0 && (at < 0 || !slots_[at].manySeparators)) {
    const int r = separatorBranch(S, s, k, limit, lev, h);
    if (r != Unknown) return r;
    record(S, h, 0, kNoHeight, -1, true);
  }

  Level& L = levels_[lev];
  L.cand.assign(static_cast<size_t>(W_), 0);
  L.order.clear();
  if (universal >= 0) {
    setBit(L.cand.data(), universal);
    L.order.push_back(universal);
  } else {
    L.cand.assign(S, S + W_);
    forEach(S, W_, [&](int v) {
      if (dominated(v, S))
        clearBit(L.cand.data(), v);
      else
        L.order.push_back(v);
    });
    if (rank_.empty())
      std::stable_sort(L.order.begin(), L.order.end(), [&](int a, int b) { return deg_[a] > deg_[b]; });
    else
      std::stable_sort(L.order.begin(), L.order.end(), [&](int a, int b) {
        return rank_[a] != rank_[b] ? rank_[a] < rank_[b] : deg_[a] > deg_[b];
      });
  }

  // Every root fails by some component C, and so do the roots it rules out:
  // the set's depth is at least 1 + the least lower bound of those components.
  int failBound = kNoHeight;
  for (size_t oi = 0; oi < L.order.size(); oi++) {
    const int v = L.order[oi];
    if (!testBit(L.cand.data(), v)) continue;
    const int c = split(S, v, L);
    int bad = -1;
    L.compOrder.clear();
    for (int i = 0; i < c && bad < 0; i++) {
      const int size = L.compSize[i];
      if (size <= k - 1) continue;
      const Word* C = L.comps.data() + static_cast<size_t>(i) * W_;
      const int atC = find(C, hashOf(C));
      if (atC >= 0 && slots_[atC].lb > k - 1) {
        bad = i;
      } else if (atC < 0 || slots_[atC].ub > k - 1) {
        L.compOrder.push_back(i);
      }
    }
    if (bad < 0) {
      std::stable_sort(L.compOrder.begin(), L.compOrder.end(),
                       [&](int a, int b) { return L.compSize[a] > L.compSize[b]; });
      for (int i : L.compOrder) {
        const int r = decide(L.comps.data() + static_cast<size_t>(i) * W_, L.compSize[i], k - 1, lev + 1);
        if (r == Aborted) return Aborted;
        if (r == No) {
          bad = i;
          break;
        }
      }
    }
    if (bad >= 0) {
      const Word* C = L.comps.data() + static_cast<size_t>(bad) * W_;
      for (int w = 0; w < W_; w++) L.cand[w] &= C[w];
      const int atC = find(C, hashOf(C));
      failBound = std::min(failBound, 1 + std::max(k, atC >= 0 ? slots_[atC].lb : 0));
      continue;
    }
    record(S, h, 0, k, v);
    return Yes;
  }
  record(S, h, std::max(k + 1, failBound == kNoHeight ? 0 : failBound), kNoHeight, -1);
  return No;
}

// Writes into parent_ a forest of S of height at most bound under parent, from
// the memo (deciding again the sets it lost). False when aborted.
bool ExactSolver::build(const Word* S, int s, int bound, int parent, int lev) {
  if (s <= bound) {
    int prev = parent;
    forEach(S, W_, [&](int v) {
      parent_[v] = prev;
      prev = v;
    });
    return true;
  }
  const uint64_t h = hashOf(S);
  int at = find(S, h);
  if (at < 0 || slots_[at].ub > bound) {
    if (decide(S, s, bound, lev) != Yes) return false;
    at = find(S, h);
    if (at < 0 || slots_[at].ub > bound) return false;
  }
  const int v = slots_[at].root;
  const int b = slots_[at].ub;
  parent_[v] = parent;
  Level& L = levels_[lev];
  const int c = split(S, v, L);
  for (int i = 0; i < c; i++)
    if (!build(L.comps.data() + static_cast<size_t>(i) * W_, L.compSize[i], b - 1, v, lev + 1)) return false;
  return true;
}

// ceil(log2(l + 1)) for the longest stack of l vertices of depth-first walks in
// the set C (a stack is a path, whose depth is that); the walks start from a
// vertex of least degree in deg_, then from the far end of the first stack.
int ExactSolver::pathBoundOf(const Word* C) {
  Word* unseen = alive_.data();
  int best = 0, start = -1;
  forEach(C, W_, [&](int v) {
    if (start < 0 || deg_[v] < deg_[start]) start = v;
  });
  for (int walk = 0; walk < 2 && start >= 0; walk++) {
    std::copy(C, C + W_, unseen);
    int top = 0, far = start;
    queue_[top++] = start;
    clearBit(unseen, start);
    while (top > 0) {
      if (top > best) {
        best = top;
        far = queue_[top - 1];
      }
      const Word* r = row(queue_[top - 1]);
      int next = -1;
      for (int w = 0; w < W_ && next < 0; w++)
        if ((r[w] & unseen[w]) != 0) next = w * 64 + std::countr_zero(r[w] & unseen[w]);
      if (next < 0) {
        top--;
        continue;
      }
      clearBit(unseen, next);
      queue_[top++] = next;
    }
    start = far;
  }
  int b = 0;
  while ((1 << b) < best + 1) b++;
  return b;
}

// 1 + the greatest minimum degree met while contracting, again and again, a
// vertex of minimum degree into its neighbour of least degree: the minimum degree
// of a minor bounds the treewidth of the set from below, and the depth is at
// least the treewidth plus one.
int ExactSolver::contractionBound(const Word* C) {
  Word* alive = alive_.data();
  std::copy(C, C + W_, alive);
  int left = 0;
  forEach(C, W_, [&](int v) {
    std::copy(row(v), row(v) + W_, work_.data() + static_cast<size_t>(v) * W_);
    deg2_[v] = andCount(row(v), C, W_);
    left++;
  });
  int best = 0;
  while (left >= 2) {
    int v = -1;
    forEach(alive, W_, [&](int x) {
      if (v < 0 || deg2_[x] < deg2_[v]) v = x;
    });
    best = std::max(best, deg2_[v]);
    Word* rv = work_.data() + static_cast<size_t>(v) * W_;
    int u = -1;
    for (int w = 0; w < W_; w++)
      for (Word x = rv[w] & alive[w]; x != 0; x &= x - 1) {
        const int y = w * 64 + std::countr_zero(x);
        if (u < 0 || deg2_[y] < deg2_[u]) u = y;
      }
    clearBit(alive, v);
    left--;
    if (u < 0) continue;
    Word* ru = work_.data() + static_cast<size_t>(u) * W_;
    for (int w = 0; w < W_; w++)
      for (Word x = rv[w] & alive[w]; x != 0; x &= x - 1) {
        const int y = w * 64 + std::countr_zero(x);
        if (y == u) continue;
        Word* ry = work_.data() + static_cast<size_t>(y) * W_;
        if (testBit(ru, y)) {
          deg2_[y]--;
        } else {
          setBit(ru, y);
          setBit(ry, u);
          deg2_[u]++;
        }
      }
    clearBit(ru, v);
    deg2_[u]--;
  }
  return best + 1;
}

ExactOutcome ExactSolver::solve(int upper, int64_t deadline) {
  deadline_ = deadline;
  aborted_ = false;
  upper = std::min(upper, n_ + 1);
  ExactOutcome out;
  if (!topReady_) {
    std::vector<Word> all(static_cast<size_t>(W_), 0);
    for (int v = 0; v < n_; v++) setBit(all.data(), v);
    Level& L = levels_[0];
    const int c = split(all.data(), -1, L);
    topComps_ = L.comps;
    topSize_ = L.compSize;
    lb_ = n_ > 0 ? 1 : 0;
    for (int i = 0; i < c; i++) {
      const Word* C = topComps_.data() + static_cast<size_t>(i) * W_;
      int twice = 0;
      forEach(C, W_, [&](int v) { twice += andCount(row(v), C, W_); });
      int k = std::max(lb_, 1);
      while (twice / 2 > maxEdges(topSize_[i], k)) k++;
      lb_ = std::max({lb_, k, contractionBound(C)});
    }
    topReady_ = true;
  }
  lb_ = std::max(lb_, knownLb_);
  const int c = static_cast<int>(topSize_.size());
  std::vector<int> byCost(static_cast<size_t>(c));
  for (int i = 0; i < c; i++) byCost[i] = i;
  std::stable_sort(byCost.begin(), byCost.end(), [&](int a, int b) { return topSize_[a] > topSize_[b]; });
  // k rises from the lower bound: each failure raises it, the first success is
  // an optimal forest. From the upper bound instead, each success lowers the
  // upper bound and the first failure proves it optimal.
  while (lb_ < upper) {
    const int k = fromUpper_ ? upper - 1 : lb_;
    bool all = true;
    for (int i : byCost) {
      const int r = decide(topComps_.data() + static_cast<size_t>(i) * W_, topSize_[i], k, 0);
      if (r == Aborted) {
        all = false;
        break;
      }
      if (r == No) {
        const int at = find(topComps_.data() + static_cast<size_t>(i) * W_, hashOf(topComps_.data() + static_cast<size_t>(i) * W_));
        lb_ = std::max({lb_, k + 1, at >= 0 ? slots_[at].lb : 0});
        all = false;
        break;
      }
    }
    if (aborted_) break;
    if (!all) continue;
    std::fill(parent_.begin(), parent_.end(), -1);
    bool built = true;
    for (int i : byCost)
      if (!build(topComps_.data() + static_cast<size_t>(i) * W_, topSize_[i], k, -1, 0)) {
        built = false;
        break;
      }
    if (!built) break;
    // Height of the forest built: depths by walking up to an ancestor already known.
    std::vector<int>& depth = deg2_;
    std::fill(depth.begin(), depth.end(), 0);
    int height = 0;
    for (int v = 0; v < n_; v++) {
      int top = 0, x = v;
      while (x >= 0 && depth[x] == 0) {
        queue_[top++] = x;
        x = parent_[x];
      }
      int d = x >= 0 ? depth[x] : 0;
      while (top > 0) depth[queue_[--top]] = ++d;
      height = std::max(height, depth[v]);
    }
    out.found = true;
    out.height = height;
    best_ = parent_;
    upper = height;
  }
  chargeWork();
  out.lowerBound = lb_;
  out.complete = lb_ >= upper;
  return out;
}

}  // namespace ranvik::detail
