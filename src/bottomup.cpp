// Tree depth at most k, decided bottom-up from the connected sets that can be subtrees of a tree of height k.
//
// In an elimination tree of height at most k whose subtrees are connected (every
// tree can be made so), the subtree T of a vertex at depth p has height d at most
// k - p + 1 and its neighbours are among its p - 1 ancestors: |N(T)| <= k - d.
// Call such a connected set with a height d a piece. A piece of height d is a root
// r with pieces of lower height as its subtrees: connected sets, pairwise
// disjoint and non-adjacent, each adjacent to r, and each with a neighbourhood of
// at most k - d + 1 vertices (r and the ancestors). Level d builds every piece of
// height d from r and combinations of the pieces of lower levels adjacent to r:
// the neighbourhood of a combination only grows as pieces are added (each brings
// its neighbours other than r, and none of them can lie in a later piece), so a
// combination whose neighbourhood passes k - d is dropped with all its
// extensions. The graph has depth at most k exactly when the whole vertex set is
// built at a level up to k; a level that builds nothing new ends the search, as
// the next levels could only rebuild sets already known. Each set keeps the
// first (lowest) level it was built at and its root, so that a forest can be read
// back: the subtrees of a set are the components of the set minus its root.
#include "bottomup.h"

#include <algorithm>
#include <bit>

#include "settings.h"

namespace {

inline void setBit(uint64_t* s, int v) { s[v >> 6] |= uint64_t{1} << (v & 63); }
inline bool testBit(const uint64_t* s, int v) { return (s[v >> 6] >> (v & 63)) & 1u; }

int countOf(const uint64_t* s, int W) {
  int c = 0;
  for (int w = 0; w < W; w++) c += std::popcount(s[w]);
  return c;
}

}  // namespace

BottomUpDepth::BottomUpDepth(int64_t memoBytes) : memoBytes_(memoBytes) {}

bool BottomUpDepth::timeUp() { return stopSignal != 0 || processorClock() >= deadline_; }

uint64_t BottomUpDepth::hashOf(const Word* S) const {
  uint64_t h = 0x9E3779B97F4A7C15ULL;
  for (int w = 0; w < W_; w++) {
    h ^= S[w] + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ULL;
  }
  return h ^ (h >> 31);
}

int BottomUpDepth::find(const Word* S) const {
  for (size_t i = hashOf(S) & mask_;; i = (i + 1) & mask_) {
    const int e = table_[i];
    if (e < 0) return -1;
    const Word* key = sets_.data() + static_cast<size_t>(e) * W_;
    if (std::equal(S, S + W_, key)) return e;
  }
}

// Adds an entry; false (and aborted) when the memory allowed is used up.
bool BottomUpDepth::insert(const Word* S, const Word* N, int depth, int root) {
  const size_t entries = depth_.size();
  if ((entries + 1) * 2 > table_.size()) {
    // The new table holds up to cap / 2 entries: the entry tables are reserved for
    // that many at once, so the bytes counted here are all the memo can take
    // before the next growth (no doubling of a vector past the allowance).
    const size_t cap = table_.size() * 2;
    const size_t most = cap / 2;
    const int64_t bytes = static_cast<int64_t>(cap * sizeof(int) + most * (2 * W_ * sizeof(Word) + 2 * sizeof(int)));
    if (bytes > memoBytes_) {
      memoryOut_ = true;
      return false;
    }
    sets_.reserve(most * W_);
    nbrs_.reserve(most * W_);
    depth_.reserve(most);
    root_.reserve(most);
    table_.assign(cap, -1);
    mask_ = cap - 1;
    for (size_t e = 0; e < entries; e++) {
      size_t i = hashOf(sets_.data() + e * W_) & mask_;
      while (table_[i] >= 0) i = (i + 1) & mask_;
      table_[i] = static_cast<int>(e);
    }
  }
  size_t i = hashOf(S) & mask_;
  while (table_[i] >= 0) i = (i + 1) & mask_;
  table_[i] = static_cast<int>(entries);
  sets_.insert(sets_.end(), S, S + W_);
  nbrs_.insert(nbrs_.end(), N, N + W_);
  depth_.push_back(depth);
  root_.push_back(root);
  return true;
}

void BottomUpDepth::load(const Graph& g, const int* verts, int count) {
  g_ = &g;
  verts_.assign(verts, verts + count);
  k_ = -1;
  parent_.assign(static_cast<size_t>(count), -1);
  queue_.assign(static_cast<size_t>(count), 0);
  posOf_.assign(static_cast<size_t>(count), -1);
  if (static_cast<int>(localOf_.size()) != g.n) localOf_.assign(static_cast<size_t>(g.n), -1);
  for (int i = 0; i < count; i++) localOf_[verts[i]] = i;
  // The components, by breadth-first walks; posOf_ marks the vertices met.
  compStart_.assign(1, 0);
  compMembers_.clear();
  for (int start = 0; start < count; start++) {
    if (posOf_[start] >= 0) continue;
    const size_t first = compMembers_.size();
    posOf_[start] = 0;
    compMembers_.push_back(start);
    for (size_t q = first; q < compMembers_.size(); q++)
      for (const int* p = g.neighbors[verts[compMembers_[q]]]; *p != -1; p++) {
        const int j = localOf_[*p];
        if (j >= 0 && posOf_[j] < 0) {
          posOf_[j] = 0;
          compMembers_.push_back(j);
        }
      }
    compStart_.push_back(static_cast<int>(compMembers_.size()));
  }
  for (int i = 0; i < count; i++) localOf_[verts[i]] = -1;
}

int BottomUpDepth::decide(int k, int64_t deadline) {
  deadline_ = deadline;
  if (k != k_) {
    k_ = k;
    comp_ = 0;
    started_ = false;
    memoryOut_ = false;
    answer_ = Aborted;
    std::fill(parent_.begin(), parent_.end(), -1);
  }
  if (answer_ != Aborted) return answer_;
  if (memoryOut_) return Aborted;
  if (verts_.empty()) return answer_ = Yes;
  if (k <= 0) return answer_ = No;
  const int comps = static_cast<int>(compStart_.size()) - 1;
  for (; comp_ < comps; comp_++) {
    if (!started_) startComponent();
    const int r = runComponent();
    if (r != Yes) {
      if (r == No) answer_ = No;
      return r;
    }
    started_ = false;
  }
  return answer_ = Yes;
}

// The adjacency of the component comp_ in its own numbering, and the pieces of
// height 1: the vertices with at most k - 1 neighbours.
void BottomUpDepth::startComponent() {
  const Graph& g = *g_;
  const int* members = compMembers_.data() + compStart_[comp_];
  n_ = compStart_[comp_ + 1] - compStart_[comp_];
  W_ = std::max(1, (n_ + 63) / 64);
  globalOf_.assign(members, members + n_);
  for (int i = 0; i < static_cast<int>(verts_.size()); i++) localOf_[verts_[i]] = i;
  for (int a = 0; a < n_; a++) posOf_[members[a]] = a;
  adj_.assign(static_cast<size_t>(n_) * W_, 0);
  for (int a = 0; a < n_; a++) {
    Word* r = adj_.data() + static_cast<size_t>(a) * W_;
    for (const int* p = g.neighbors[verts_[members[a]]]; *p != -1; p++) {
      const int j = localOf_[*p];
      if (j >= 0 && posOf_[j] != a) setBit(r, posOf_[j]);
    }
  }
  for (int i = 0; i < static_cast<int>(verts_.size()); i++) localOf_[verts_[i]] = -1;
  sets_.clear();
  nbrs_.clear();
  depth_.clear();
  root_.clear();
  table_.assign(1024, -1);
  mask_ = table_.size() - 1;
  started_ = true;
  level_ = 2;
  nextRoot_ = 0;
  top_ = -1;
  built_ = false;
  listsLevel_ = -1;
  if (n_ <= k_) return;
  std::vector<Word> one(static_cast<size_t>(W_), 0);
  for (int v = 0; v < n_; v++) {
    if (countOf(row(v), W_) > k_ - 1) continue;
    std::fill(one.begin(), one.end(), 0);
    setBit(one.data(), v);
    if (!insert(one.data(), row(v), 1, v)) return;
  }
  unionAt_.assign(static_cast<size_t>(n_ + 1) * W_, 0);
  borderAt_.assign(static_cast<size_t>(n_ + 1) * W_, 0);
  work_.assign(static_cast<size_t>(2) * W_, 0);
  nextAt_.assign(static_cast<size_t>(n_) + 1, 0);
  listStart_.assign(static_cast<size_t>(n_) + 1, 0);
}

// The pieces usable below a root at level level_ (height at most level_ - 1, at
// most k - level_ + 1 neighbours), listed under each of their neighbours, the
// possible roots.
void BottomUpDepth::buildLists() {
  const int W = W_, d = level_;
  const int entries = static_cast<int>(depth_.size());
  std::fill(listStart_.begin(), listStart_.end(), 0);
  auto usable = [&](int e) { return depth_[e] <= d - 1 && countOf(nbrOf(e), W) <= k_ - d + 1; };
  for (int e = 0; e < entries; e++) {
    if (!usable(e)) continue;
    const Word* N = nbrOf(e);
    for (int w = 0; w < W; w++)
      for (Word x = N[w]; x != 0; x &= x - 1) listStart_[w * 64 + std::countr_zero(x) + 1]++;
  }
  // The lists take 12 bytes an item (and 8 more while one is sorted): with the
  // memo they stay within the memory allowed, or the decision gives up.
  int64_t items = 0;
  for (int v = 0; v <= n_; v++) items += listStart_[v];
  const int64_t memo = static_cast<int64_t>(table_.capacity() * sizeof(int) +
                                            (sets_.capacity() + nbrs_.capacity()) * sizeof(Word) +
                                            (depth_.capacity() + root_.capacity()) * sizeof(int));
  if (memo + items * 20 > memoBytes_) {
    memoryOut_ = true;
    std::vector<int>().swap(list_);
    std::vector<int>().swap(listKey_);
    std::vector<int>().swap(groupEnd_);
    std::vector<int64_t>().swap(sortBuf_);
    listsLevel_ = -1;
    return;
  }
  for (int v = 0; v < n_; v++) listStart_[v + 1] += listStart_[v];
  list_.assign(static_cast<size_t>(listStart_[n_]), 0);
  listFill_.assign(listStart_.begin(), listStart_.end() - 1);
  for (int e = 0; e < entries; e++) {
    if (!usable(e)) continue;
    const Word* N = nbrOf(e);
    for (int w = 0; w < W; w++)
      for (Word x = N[w]; x != 0; x &= x - 1) list_[listFill_[w * 64 + std::countr_zero(x)]++] = e;
  }
  // Each list in groups by the lowest neighbour of the root in the piece: a
  // group whose vertex the combination already holds or borders is passed over
  // at once.
  listKey_.resize(list_.size());
  groupEnd_.resize(list_.size());
  for (int r = 0; r < n_; r++) {
    const int from = listStart_[r], to = listStart_[r + 1];
    const Word* rr = row(r);
    for (int p = from; p < to; p++) {
      const Word* S = setOf(list_[p]);
      int key = -1;
      for (int w = 0; w < W && key < 0; w++)
        if ((S[w] & rr[w]) != 0) key = w * 64 + std::countr_zero(S[w] & rr[w]);
      listKey_[p] = key;
    }
    sortBuf_.clear();
    for (int p = from; p < to; p++) sortBuf_.push_back((static_cast<int64_t>(listKey_[p]) << 32) | list_[p]);
    std::sort(sortBuf_.begin(), sortBuf_.end());
    for (int p = from; p < to; p++) {
      listKey_[p] = static_cast<int>(sortBuf_[p - from] >> 32);
      list_[p] = static_cast<int>(sortBuf_[p - from] & 0xFFFFFFFF);
    }
    for (int p = to - 1; p >= from; p--) groupEnd_[p] = p + 1 < to && listKey_[p + 1] == listKey_[p] ? groupEnd_[p + 1] : p + 1;
  }
  listsLevel_ = d;
}

// Goes on with the levels of the component comp_ from level_, nextRoot_ and the
// combination stack where the last call stopped.
int BottomUpDepth::runComponent() {
  if (n_ <= k_) {  // a chain
    for (int a = 1; a < n_; a++) parent_[globalOf_[a]] = globalOf_[a - 1];
    return Yes;
  }
  if (memoryOut_) return Aborted;
  const int W = W_;
  int whole = -1;
  for (; level_ <= k_; level_++) {
    if (listsLevel_ != level_) buildLists();
    if (memoryOut_) return Aborted;
    const int room = k_ - level_;  // neighbours allowed to a piece of height level_
    for (; nextRoot_ < n_; nextRoot_++) {
      const int r = nextRoot_;
      const Word* rr = row(r);
      const int end = listStart_[r + 1];
      int& top = top_;
      if (top < 0) {
        top = 0;
        std::fill(unionAt_.begin(), unionAt_.begin() + W, 0);
        std::fill(borderAt_.begin(), borderAt_.begin() + W, 0);
        nextAt_[0] = listStart_[r];
      }
      while (top >= 0) {
        if (nextAt_[top] == end) {
          top--;
          continue;
        }
        if ((++ticks_ & 1023) == 0 && timeUp()) return Aborted;
        const Word* U = unionAt_.data() + static_cast<size_t>(top) * W;
        const Word* B = borderAt_.data() + static_cast<size_t>(top) * W;
        const int key = listKey_[nextAt_[top]];
        if (testBit(U, key) || testBit(B, key)) {
          nextAt_[top] = groupEnd_[nextAt_[top]];
          continue;
        }
        const int e = list_[nextAt_[top]++];
        const Word* S = setOf(e);
        bool clash = false;
        for (int w = 0; w < W && !clash; w++) clash = (S[w] & (U[w] | B[w])) != 0;
        if (clash) continue;
        Word* U2 = unionAt_.data() + static_cast<size_t>(top + 1) * W;
        Word* B2 = borderAt_.data() + static_cast<size_t>(top + 1) * W;
        const Word* N = nbrOf(e);
        for (int w = 0; w < W; w++) {
          B2[w] = B[w] | N[w];
          U2[w] = U[w] | S[w];
        }
        B2[r >> 6] &= ~(Word{1} << (r & 63));
        if (countOf(B2, W) > room) continue;
        // The set r + union, with its neighbourhood.
        Word* C = work_.data();
        Word* NC = work_.data() + W;
        for (int w = 0; w < W; w++) {
          C[w] = U2[w];
          NC[w] = B2[w] | (rr[w] & ~U2[w]);
        }
        setBit(C, r);
        if (countOf(NC, W) <= room && find(C) < 0) {
          if (!insert(C, NC, level_, r)) return Aborted;
          built_ = true;
          if (countOf(C, W) == n_) {
            whole = static_cast<int>(depth_.size()) - 1;
            top = -1;
            break;
          }
        }
        nextAt_[top + 1] = nextAt_[top];
        top++;
      }
      if (whole >= 0) break;
    }
    if (whole >= 0 || !built_) break;
    nextRoot_ = 0;
    built_ = false;
  }
  if (whole < 0) return No;
  buildForest(whole);
  return Yes;
}

// Writes the forest of an entry into parent_: its root above the entries of the
// components of the set minus the root, found by an explicit stack.
void BottomUpDepth::buildForest(int entry) {
  const int W = W_;
  std::vector<int> pendEntry{entry}, pendParent{-1};
  std::vector<Word> rest(static_cast<size_t>(W)), comp(static_cast<size_t>(W));
  while (!pendEntry.empty()) {
    const int e = pendEntry.back(), p = pendParent.back();
    pendEntry.pop_back();
    pendParent.pop_back();
    const int r = root_[e];
    parent_[globalOf_[r]] = p >= 0 ? globalOf_[p] : -1;
    std::copy(setOf(e), setOf(e) + W, rest.begin());
    rest[r >> 6] &= ~(Word{1} << (r & 63));
    for (int w0 = 0; w0 < W; w0++)
      while (rest[w0] != 0) {
        const int s = w0 * 64 + std::countr_zero(rest[w0]);
        std::fill(comp.begin(), comp.end(), 0);
        rest[s >> 6] &= ~(Word{1} << (s & 63));
        setBit(comp.data(), s);
        int qn = 0;
        queue_[qn++] = s;
        while (qn > 0) {
          const Word* a = row(queue_[--qn]);
          for (int w = 0; w < W; w++) {
            Word nb = a[w] & rest[w];
            rest[w] &= ~nb;
            comp[w] |= nb;
            for (; nb != 0; nb &= nb - 1) queue_[qn++] = w * 64 + std::countr_zero(nb);
          }
        }
        const int child = find(comp.data());
        if (child >= 0) {
          pendEntry.push_back(child);
          pendParent.push_back(r);
        } else {
          // Never met: every component of a built set was built. A chain keeps
          // the forest valid all the same.
          int prev = r;
          for (int v = 0; v < n_; v++)
            if (testBit(comp.data(), v)) {
              parent_[globalOf_[v]] = globalOf_[prev];
              prev = v;
            }
        }
      }
  }
}
