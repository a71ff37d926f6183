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
    const size_t cap = table_.size() * 2;
    const int64_t bytes = static_cast<int64_t>(cap * sizeof(int) + (entries + 1) * (2 * W_ * sizeof(Word) + 2 * sizeof(int)));
    if (bytes > memoBytes_) {
      aborted_ = true;
      return false;
    }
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
  setsBuilt_++;
  return true;
}

int BottomUpDepth::decide(const Graph& g, const int* verts, int count, int k, int64_t deadline) {
  deadline_ = deadline;
  aborted_ = false;
  setsBuilt_ = 0;
  ticks_ = 0;
  parent_.assign(static_cast<size_t>(count), -1);
  if (count == 0) return Yes;
  if (k <= 0) return No;
  if (static_cast<int>(localOf_.size()) != g.n) localOf_.assign(static_cast<size_t>(g.n), -1);
  for (int i = 0; i < count; i++) localOf_[verts[i]] = i;
  compOf_.assign(static_cast<size_t>(count), -1);
  queue_.assign(static_cast<size_t>(count), 0);
  std::vector<int> members, posOf(static_cast<size_t>(count), -1);
  int answer = Yes;
  for (int start = 0; start < count && answer == Yes; start++) {
    if (compOf_[start] >= 0) continue;
    // The component of start, by a breadth-first walk.
    members.clear();
    compOf_[start] = start;
    members.push_back(start);
    for (size_t q = 0; q < members.size(); q++)
      for (const int* p = g.neighbors[verts[members[q]]]; *p != -1; p++) {
        const int j = localOf_[*p];
        if (j >= 0 && compOf_[j] < 0) {
          compOf_[j] = start;
          members.push_back(j);
        }
      }
    n_ = static_cast<int>(members.size());
    W_ = std::max(1, (n_ + 63) / 64);
    globalOf_ = members;
    for (int a = 0; a < n_; a++) posOf[members[a]] = a;
    adj_.assign(static_cast<size_t>(n_) * W_, 0);
    for (int a = 0; a < n_; a++) {
      Word* r = adj_.data() + static_cast<size_t>(a) * W_;
      for (const int* p = g.neighbors[verts[members[a]]]; *p != -1; p++) {
        const int j = localOf_[*p];
        if (j >= 0 && posOf[j] != a) setBit(r, posOf[j]);
      }
    }
    answer = decideComponent(k);
  }
  for (int i = 0; i < count; i++) localOf_[verts[i]] = -1;
  return answer;
}

int BottomUpDepth::decideComponent(int k) {
  if (n_ <= k) {  // a chain
    for (int a = 1; a < n_; a++) parent_[globalOf_[a]] = globalOf_[a - 1];
    return Yes;
  }
  sets_.clear();
  nbrs_.clear();
  depth_.clear();
  root_.clear();
  table_.assign(1024, -1);
  mask_ = table_.size() - 1;
  const int W = W_;
  std::vector<Word> one(static_cast<size_t>(W), 0);
  for (int v = 0; v < n_; v++) {
    if (countOf(row(v), W) > k - 1) continue;
    std::fill(one.begin(), one.end(), 0);
    setBit(one.data(), v);
    if (!insert(one.data(), row(v), 1, v)) return Aborted;
  }
  unionAt_.assign(static_cast<size_t>(n_ + 1) * W, 0);
  borderAt_.assign(static_cast<size_t>(n_ + 1) * W, 0);
  work_.assign(static_cast<size_t>(2) * W, 0);
  nextAt_.assign(static_cast<size_t>(n_) + 1, 0);
  listStart_.assign(static_cast<size_t>(n_) + 1, 0);
  int whole = -1;
  for (int d = 2; d <= k && whole < 0; d++) {
    // The pieces usable below a root at level d, listed under each of their
    // neighbours (the possible roots).
    const int entries = static_cast<int>(depth_.size());
    std::fill(listStart_.begin(), listStart_.end(), 0);
    auto usable = [&](int e) { return depth_[e] <= d - 1 && countOf(nbrOf(e), W) <= k - d + 1; };
    for (int e = 0; e < entries; e++) {
      if (!usable(e)) continue;
      const Word* N = nbrOf(e);
      for (int w = 0; w < W; w++)
        for (Word x = N[w]; x != 0; x &= x - 1) listStart_[w * 64 + std::countr_zero(x) + 1]++;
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

    const int room = k - d;  // neighbours allowed to a piece of height d
    bool built = false;
    for (int r = 0; r < n_ && whole < 0; r++) {
      const Word* rr = row(r);
      const int end = listStart_[r + 1];
      int top = 0;
      std::fill(unionAt_.begin(), unionAt_.begin() + W, 0);
      std::fill(borderAt_.begin(), borderAt_.begin() + W, 0);
      nextAt_[0] = listStart_[r];
      while (top >= 0) {
        if (nextAt_[top] == end) {
          top--;
          continue;
        }
        const int e = list_[nextAt_[top]++];
        if ((++ticks_ & 1023) == 0 && timeUp()) return Aborted;
        const Word* S = setOf(e);
        const Word* U = unionAt_.data() + static_cast<size_t>(top) * W;
        const Word* B = borderAt_.data() + static_cast<size_t>(top) * W;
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
          if (!insert(C, NC, d, r)) return Aborted;
          built = true;
          if (countOf(C, W) == n_) whole = static_cast<int>(depth_.size()) - 1;
        }
        nextAt_[top + 1] = nextAt_[top];
        top++;
      }
    }
    if (!built) break;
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
