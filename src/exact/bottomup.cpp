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
#include "exact/bottomup.h"

#include <algorithm>
#include <bit>
#include <new>

#include "core/wordset.h"
#include "core/clock.h"

namespace ranvik::detail {

using wordset::countOf;
using wordset::setBit;
using wordset::testBit;

BottomUpDepth::BottomUpDepth(int64_t memoBytes) : memoBytes_(memoBytes) {}

// The work of a step of the combination search: a pass over a few sets' words
// (rate measured on the shared exact graphs).
constexpr int64_t kStepNanos = 22;
constexpr int64_t kStepNanosPerWord = 6;

void BottomUpDepth::chargeWork() {
  if (clock_ == nullptr) return;
  clock_->charge((steps_ - chargedSteps_) * (kStepNanos + kStepNanosPerWord * W_));
  chargedSteps_ = steps_;
}

bool BottomUpDepth::timeUp() {
  chargeWork();
  return stopRequested(clock_) || clockNow(clock_) >= deadline_;
}

// Adds an entry; false (and aborted) when the memory allowed is used up. The
// memo may take what the lists and the root's index leave of the allowance.
bool BottomUpDepth::insert(const Word* S, const Word* N, int depth, int root) {
  const SetMemo::Added added = memo_.add(S, N, depth, root, memoBytes_ - sideBytes());
  if (added == SetMemo::Yes) return true;
  // The process has less memory than allowed: the allowance shrinks to what
  // the memo holds, and the decision gives up as at the allowance.
  if (added == SetMemo::OutOfMemory) memoBytes_ = memoUsed();
  memoryOut_ = true;
  return false;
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
  const int r = decideFrom(k);
  chargeWork();
  return r;
}

int BottomUpDepth::decideFrom(int k) {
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
      if (memoryOut_) releaseMemory();
      return r;
    }
    started_ = false;
  }
  return answer_ = Yes;
}

// A decision that outgrew the memory allowed never goes on: what it built is
// given back at once, so that the other searches of the run can use the memory.
void BottomUpDepth::releaseMemory() {
  memo_.release();
  std::vector<int>().swap(list_);
  std::vector<Word>().swap(index_);
  listsLevel_ = -1;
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
  memo_.reset(W_);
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
  work_.assign(static_cast<size_t>(12) * W_, 0);
  compOf_.assign(static_cast<size_t>(n_), -1);
  candPos_.assign(static_cast<size_t>(n_) + 1, 0);
  slot_.assign(static_cast<size_t>(n_), -1);
  indexed_.clear();
  listStart_.assign(static_cast<size_t>(n_) + 1, 0);
}

// The pieces usable below a root at level level_ (height at most level_ - 1, at
// most k - level_ + 1 neighbours), listed under each of their neighbours, the
// possible roots: in each list first the pieces of height level_ - 1, the ones
// the previous level built (entries are numbered in the order of their levels).
void BottomUpDepth::buildLists() {
  const int W = W_, d = level_;
  const int entries = memo_.size();
  int firstNew = entries;
  while (firstNew > 0 && memo_.depth(firstNew - 1) == d - 1) firstNew--;
  std::fill(listStart_.begin(), listStart_.end(), 0);
  auto usable = [&](int e) { return memo_.depth(e) <= d - 1 && countOf(memo_.neighbours(e), W) <= k_ - d + 1; };
  for (int e = 0; e < entries; e++) {
    if (!usable(e)) continue;
    const Word* N = memo_.neighbours(e);
    for (int w = 0; w < W; w++)
      for (Word x = N[w]; x != 0; x &= x - 1) listStart_[w * 64 + std::countr_zero(x) + 1]++;
  }
  // The lists take 4 bytes an item: with the memo they stay within the memory
  // allowed, or the decision gives up.
  int64_t items = 0;
  for (int v = 0; v <= n_; v++) items += listStart_[v];
  const int64_t listWords = static_cast<int64_t>(list_.capacity());
  if (memoUsed() + (std::max(items, listWords) - listWords) * static_cast<int64_t>(sizeof(int)) > memoBytes_) {
    memoryOut_ = true;
    std::vector<int>().swap(list_);
    listsLevel_ = -1;
    return;
  }
  for (int v = 0; v < n_; v++) listStart_[v + 1] += listStart_[v];
  try {
    list_.assign(static_cast<size_t>(listStart_[n_]), 0);
  } catch (const std::bad_alloc&) {
    memoBytes_ = memoUsed();
    memoryOut_ = true;
    listsLevel_ = -1;
    return;
  }
  listFill_.assign(listStart_.begin(), listStart_.end() - 1);
  for (int pass = 0; pass < 2; pass++) {
    const int from = pass == 0 ? firstNew : 0, to = pass == 0 ? entries : firstNew;
    for (int e = from; e < to; e++) {
      if (!usable(e)) continue;
      const Word* N = memo_.neighbours(e);
      for (int w = 0; w < W; w++)
        for (Word x = N[w]; x != 0; x &= x - 1) list_[listFill_[w * 64 + std::countr_zero(x)]++] = e;
    }
    if (pass == 0) newEnd_.assign(listFill_.begin(), listFill_.end());
  }
  listsLevel_ = d;
}

int64_t BottomUpDepth::memoUsed() const {
  return memo_.bytes() + sideBytes();
}

// The lists of the level and the index of the current root.
int64_t BottomUpDepth::sideBytes() const {
  return static_cast<int64_t>(index_.capacity() * sizeof(Word) + list_.capacity() * sizeof(int));
}

/*
 * The combinations of a root r at level d are enumerated as rising sequences
 * of positions in r's list, depth-first. Each step keeps, as a bit set over the
 * positions, the candidates that can still join the combination: the later
 * pieces that neither meet nor touch the pieces taken and whose neighbours
 * other than r, added to the combination's border, keep it within k - d. Both
 * conditions only get harder as pieces are added, so a candidate that fails
 * once fails in every extension.
 *
 * The conditions are tested 64 positions at a time from an index built per
 * root: for each vertex of N(r) and of the pieces' borders, the positions of
 * the pieces that hold it and of those that border on it.
 * - A candidate c meets or touches the pieces taken exactly when it holds a
 *   vertex of their border B or of N(r) inside them: c is connected, without r
 *   and adjacent to r, so if it met a piece P without holding a vertex of
 *   N(P) - r, which is in B, it would lie inside P with its neighbours of r.
 * - Its border grows B by at most k - d - |B| vertices exactly when at least
 *   |N(c) - r| - (k - d - |B|) of its border vertices are in B: counted in
 *   bit-sliced counters, one plane per binary digit, over the vertices of B.
 *
 * Sound rules that cut the enumeration:
 * - From level 3 on, a combination holds at least one piece of height d - 1:
 *   one made of lower pieces only was already built at level d - 1, where the
 *   limits on the pieces' and the set's neighbourhoods were looser by one. With
 *   those pieces first in the list, that is a first piece among them.
 * - A neighbour of r that is outside the combination, outside its border and in
 *   no remaining candidate stays a neighbour of every extension; when the
 *   border and those neighbours already pass k - d, no extension is a piece.
 */

// The index of root r's list for level level_ (see above); false, and the
// decision given up, when it would pass the memory allowed.
bool BottomUpDepth::startRoot(int r) {
  const int W = W_, room = k_ - level_;
  const int from = listStart_[r], count = listStart_[r + 1] - from;
  const Word* rr = row(r);
  rootCount_ = count;
  rootLargest_ = 0;
  rootWords_ = (count + 63) / 64;
  planes_ = std::bit_width(static_cast<unsigned>(room));
  // The vertices indexed: N(r) and the borders of the pieces.
  indexed_.clear();
  auto mark = [&](int v) {
    if (slot_[v] >= 0) return;
    slot_[v] = static_cast<int>(indexed_.size());
    indexed_.push_back(v);
  };
  for (int w = 0; w < W; w++)
    for (Word x = rr[w]; x != 0; x &= x - 1) mark(w * 64 + std::countr_zero(x));
  for (int p = 0; p < count; p++) {
    const Word* N = memo_.neighbours(list_[from + p]);
    for (int w = 0; w < W; w++)
      for (Word x = N[w]; x != 0; x &= x - 1) mark(w * 64 + std::countr_zero(x));
  }
  // Each piece takes at least one neighbour of r of its own: the combinations
  // are at most deg(r) pieces deep.
  int degree = countOf(rr, W);
  const size_t Lw = static_cast<size_t>(rootWords_);
  const size_t words = Lw * (2 * indexed_.size() + static_cast<size_t>(planes_) + static_cast<size_t>(degree) + 2);
  const size_t extra = words > index_.capacity() ? words - index_.capacity() : 0;
  if (memoUsed() + static_cast<int64_t>(extra * sizeof(Word)) > memoBytes_) {
    for (int v : indexed_) slot_[v] = -1;
    memoryOut_ = true;
    return false;
  }
  try {
    index_.assign(words, 0);
  } catch (const std::bad_alloc&) {
    for (int v : indexed_) slot_[v] = -1;
    memoBytes_ = memoUsed();
    memoryOut_ = true;
    return false;
  }
  Word* holds = index_.data();
  Word* borders = holds + Lw * indexed_.size();
  Word* sizePlanes = borders + Lw * indexed_.size();
  for (int p = 0; p < count; p++) {
    const int e = list_[from + p];
    const Word* S = memo_.set(e);
    const Word* N = memo_.neighbours(e);
    const Word bit = Word{1} << (p & 63);
    const size_t word = static_cast<size_t>(p >> 6);
    for (int w = 0; w < W; w++) {
      for (Word x = N[w]; x != 0; x &= x - 1) {
        const int v = w * 64 + std::countr_zero(x);
        if (v != r) borders[static_cast<size_t>(slot_[v]) * Lw + word] |= bit;
      }
      for (Word x = S[w]; x != 0; x &= x - 1) {
        const int v = w * 64 + std::countr_zero(x);
        if (slot_[v] >= 0) holds[static_cast<size_t>(slot_[v]) * Lw + word] |= bit;
      }
    }
    rootLargest_ = std::max(rootLargest_, countOf(S, W));
    const int size = countOf(N, W) - 1;
    for (int j = 0; j < planes_; j++)
      if ((size >> j) & 1) sizePlanes[static_cast<size_t>(j) * Lw + word] |= bit;
  }
  return true;
}

// The candidates of the extensions of the combination (U, B) whose last piece
// is at position p and at depth top, into the candidate set of depth top + 1.
// False when none is left or the stuck neighbours rule cuts them all.
bool BottomUpDepth::extensions(int r, int top, int p, const Word* U, const Word* B) {
  const int W = W_, room = k_ - level_;
  const size_t Lw = static_cast<size_t>(rootWords_);
  const Word* rr = row(r);
  const Word* holds = index_.data();
  const Word* borders = holds + Lw * indexed_.size();
  const Word* sizePlanes = borders + Lw * indexed_.size();
  const Word* base = candidatesAt(top);
  Word* child = candidatesAt(top + 1);
  // The vertices whose holders clash: B, and N(r) inside the pieces.
  clashes_.clear();
  inBorder_.clear();
  for (int w = 0; w < W; w++) {
    for (Word x = B[w]; x != 0; x &= x - 1) {
      const int v = slot_[w * 64 + std::countr_zero(x)];
      clashes_.push_back(v);
      inBorder_.push_back(v);
    }
    for (Word x = rr[w] & U[w]; x != 0; x &= x - 1) clashes_.push_back(slot_[w * 64 + std::countr_zero(x)]);
  }
  const int slack = room - static_cast<int>(inBorder_.size());
  const int first = p + 1;
  if (first >= rootCount_) return false;
  const size_t w0 = static_cast<size_t>(first >> 6);
  bool any = false;
  Word count[32];
  for (size_t w = w0; w < Lw; w++) {
    Word m = top == 0 ? ~Word{0} : base[w];
    if (w == w0) m &= ~Word{0} << (first & 63);
    if (w == Lw - 1 && (rootCount_ & 63) != 0) m &= (Word{1} << (rootCount_ & 63)) - 1;
    for (size_t i = 0; i < clashes_.size() && m != 0; i++) m &= ~holds[static_cast<size_t>(clashes_[i]) * Lw + w];
    if (m != 0 && planes_ > 0) {
      // count = |N(c) ∩ B| + slack, then kept where count >= |N(c) - r|.
      for (int j = 0; j < planes_; j++) count[j] = 0;
      for (int v : inBorder_) {
        Word carry = borders[static_cast<size_t>(v) * Lw + w] & m;
        for (int j = 0; j < planes_ && carry != 0; j++) {
          const Word t = count[j] & carry;
          count[j] ^= carry;
          carry = t;
        }
      }
      Word carry = 0;
      for (int j = 0; j < planes_; j++) {
        const Word b = ((slack >> j) & 1) ? ~Word{0} : 0;
        const Word sum = count[j] ^ b ^ carry;
        carry = (count[j] & b) | (carry & (count[j] ^ b));
        count[j] = sum;
      }
      Word ge = 0, eq = ~Word{0};
      for (int j = planes_ - 1; j >= 0; j--) {
        const Word x = count[j], y = sizePlanes[static_cast<size_t>(j) * Lw + w];
        ge |= eq & x & ~y;
        eq &= ~(x ^ y);
      }
      m &= ge | eq;
    }
    child[w] = m;
    any = any || m != 0;
  }
  ticks_ += static_cast<int64_t>(Lw - w0);
  steps_ += static_cast<int64_t>(Lw - w0);
  if (!any) return false;
  int stuck = static_cast<int>(inBorder_.size());
  for (int w = 0; w < W; w++)
    for (Word x = rr[w] & ~U[w] & ~B[w]; x != 0; x &= x - 1) {
      const Word* h = holds + static_cast<size_t>(slot_[w * 64 + std::countr_zero(x)]) * Lw;
      bool reached = false;
      for (size_t i = w0; i < Lw && !reached; i++) reached = (h[i] & child[i]) != 0;
      if (!reached) stuck++;
    }
  return stuck <= room;
}

// A combination (U, B) of root r whose border B has k - d - free vertices, free
// 0 or 1, has few extensions that are pieces, and they are built here at once: a
// piece C that extends it has B inside its neighbourhood (the pieces of U lie in
// C with their neighbours other than r outside it), so N(C) is B or, when free
// is 1, B and one vertex y more. Then C is the component of r in the graph minus
// N(C). Let W0 be that component for N(C) = B, and X_1 .. X_m the components of
// W0 minus r and U. C = W0 is a piece when every X_i is a lower piece; C_y, for y
// in some X_i, is r, U, the other X_j and the components of X_i - y adjacent to
// r, and it is a piece when each of them is a lower piece. So at most free of
// the X_i may fail, and y lies in the failing one if there is one. Each of these
// sets is built when it is new. False when the memory allowed is used up.
//
// The work rows of closeOff and its helpers: 2 W0, 3 a part walked, 4 the border
// of C_y, 5 the vertices y may be, 6 the vertices outside B, r and U, 7 X_i - y,
// 8 the vertices walked, 9 C_y, 10 the X_i being split, 11 the failing X_i.
bool BottomUpDepth::closeOff(int r, const Word* U, const Word* B, int free) {
  const int W = W_;
  Word* whole = work_.data() + 2 * W;
  Word* cand = work_.data() + 5 * W;
  Word* X = work_.data() + 10 * W;
  Word* xbad = work_.data() + 11 * W;
  int bad = -1;
  const int bads = partsAround(r, U, B, free, bad);
  if (bads > free) return true;
  if (bads == 0 && !buildNew(r, whole, B)) return false;
  if (free == 0 || wholeEntry_ >= 0) return true;
  // The sets C_y, with N(C_y) = B + y: y is adjacent to C_y, as X_i is
  // connected and holds a neighbour of r.
  Word* outside = work_.data() + 6 * W;
  Word* seen = work_.data() + 8 * W;
  const int labels = static_cast<int>(compFirst_.size());
  for (int label = bads == 1 ? bad : 0; label < (bads == 1 ? bad + 1 : labels); label++) {
    if (label == bad) {
      std::copy(xbad, xbad + W, X);
    } else {
      std::fill(seen, seen + W, 0);
      walkPart(compFirst_[label], outside, seen, X, n_);
    }
    splitCandidates(compFirst_[label], X, cand);
    if (!buildSplits(r, X, cand, B)) return false;
  }
  return true;
}

// Walks from x through the vertices of allowed not yet in seen, adding them to
// seen and to out; returns the size of the part found, or stops once it has
// passed limit.
int BottomUpDepth::walkPart(int x, const Word* allowed, Word* seen, Word* out, int limit) {
  const int W = W_;
  std::fill(out, out + W, 0);
  setBit(out, x);
  setBit(seen, x);
  int qn = 0, size = 1;
  queue_[qn++] = x;
  while (qn > 0) {
    const Word* a = row(queue_[--qn]);
    for (int w = 0; w < W; w++) {
      Word nb = a[w] & allowed[w] & ~seen[w];
      seen[w] |= nb;
      out[w] |= nb;
      for (; nb != 0; nb &= nb - 1) {
        queue_[qn++] = w * 64 + std::countr_zero(nb);
        size++;
      }
    }
    if (size > limit) break;
  }
  return size;
}

// Whether the part X of size vertices is a piece of a lower level than level_.
bool BottomUpDepth::lowerPiece(const Word* X, int size) const {
  if (size > rootLargest_) return false;
  const int e = memo_.find(X);
  return e >= 0 && memo_.depth(e) < level_;
}

// Inserts the set C of root r with its neighbourhood N when it is new; false
// when the memory allowed is used up.
bool BottomUpDepth::buildNew(int r, const Word* C, const Word* N) {
  if (memo_.find(C) >= 0) return true;
  if (!insert(C, N, level_, r)) return false;
  built_ = true;
  if (countOf(C, W_) == n_) wholeEntry_ = memo_.size() - 1;
  return true;
}

// W0 into its work row, with the X_i labelled in compOf_ (their first vertex
// in compFirst_); returns how many X_i fail to be lower pieces, counted up to
// free + 1, bad the label of the last that failed (copied into its work row).
int BottomUpDepth::partsAround(int r, const Word* U, const Word* B, int free, int& bad) {
  const int W = W_;
  const Word* rr = row(r);
  Word* whole = work_.data() + 2 * W;
  Word* piece = work_.data() + 3 * W;
  Word* outside = work_.data() + 6 * W;
  Word* xbad = work_.data() + 11 * W;
  for (int w = 0; w < W; w++) {
    outside[w] = ~B[w] & ~U[w];
    whole[w] = U[w];
  }
  outside[r >> 6] &= ~(Word{1} << (r & 63));
  if ((n_ & 63) != 0) outside[W - 1] &= (Word{1} << (n_ & 63)) - 1;
  setBit(whole, r);
  compFirst_.clear();
  int bads = 0;
  for (int w0 = 0; w0 < W; w0++)
    for (Word open = rr[w0] & outside[w0]; open != 0; open &= open - 1) {
      const int x = w0 * 64 + std::countr_zero(open);
      if (testBit(whole, x)) continue;
      // A part past the largest piece fails; it is walked whole only when it
      // may be the one failing part that a vertex y splits.
      const int size = walkPart(x, outside, whole, piece, free == 1 && bads == 0 ? n_ : rootLargest_);
      const int label = static_cast<int>(compFirst_.size());
      compFirst_.push_back(x);
      for (int w = 0; w < W; w++)
        for (Word z = piece[w]; z != 0; z &= z - 1) compOf_[w * 64 + std::countr_zero(z)] = label;
      if (!lowerPiece(piece, size)) {
        bad = label;
        std::copy(piece, piece + W, xbad);
        if (++bads > free) return bads;
      }
    }
  return bads;
}

// The vertices y of X_i (a its neighbour of r met first) that may split it
// into cand. When X_i has more than L + 1 vertices, L the largest piece of
// r's list, the part of X_i - y that holds a is a piece of at most L vertices
// that is not all of X_i - y, so y borders on it and lies within distance L of a.
void BottomUpDepth::splitCandidates(int a, const Word* X, Word* cand) {
  const int W = W_;
  std::copy(X, X + W, cand);
  if (countOf(X, W) <= rootLargest_ + 1) return;
  std::fill(cand, cand + W, 0);
  setBit(cand, a);
  int head = 0, tail = 0;
  queue_[tail++] = a;
  for (int dist = 0; dist < rootLargest_ && head < tail; dist++) {
    const int layerEnd = tail;
    for (; head < layerEnd; head++) {
      const Word* adj = row(queue_[head]);
      for (int w = 0; w < W; w++) {
        Word nb = adj[w] & X[w] & ~cand[w];
        cand[w] |= nb;
        for (; nb != 0; nb &= nb - 1) queue_[tail++] = w * 64 + std::countr_zero(nb);
      }
    }
  }
}

// Builds C_y for each y of cand in X = X_i (border B + y) when each part of
// X_i - y adjacent to r is a lower piece; false when the memory allowed is used up.
bool BottomUpDepth::buildSplits(int r, const Word* X, const Word* cand, const Word* B) {
  const int W = W_;
  const Word* rr = row(r);
  const Word* whole = work_.data() + 2 * W;
  Word* piece = work_.data() + 3 * W;
  Word* border = work_.data() + 4 * W;
  Word* part = work_.data() + 7 * W;
  Word* seen = work_.data() + 8 * W;
  Word* Cy = work_.data() + 9 * W;
  for (int w0 = 0; w0 < W; w0++)
    for (Word yy = cand[w0]; yy != 0; yy &= yy - 1) {
      const int y = w0 * 64 + std::countr_zero(yy);
      // C_y: W0 without X_i, then the parts of X_i - y walked from the
      // neighbours of r in it.
      for (int w = 0; w < W; w++) {
        Cy[w] = whole[w] & ~X[w];
        part[w] = X[w];
        border[w] = B[w];
      }
      part[y >> 6] &= ~(Word{1} << (y & 63));
      setBit(border, y);
      std::fill(seen, seen + W, 0);
      bool ok = true;
      for (int w = 0; w < W && ok; w++)
        for (Word open = rr[w] & part[w]; open != 0 && ok; open &= open - 1) {
          const int x = w * 64 + std::countr_zero(open);
          if (testBit(seen, x)) continue;
          const int size = walkPart(x, part, seen, piece, rootLargest_);
          if (!lowerPiece(piece, size)) ok = false;
          for (int j = 0; j < W; j++) Cy[j] |= piece[j];
        }
      if (ok && !buildNew(r, Cy, border)) return false;
    }
  return true;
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
  wholeEntry_ = -1;
  for (; level_ <= k_; level_++) {
    if (listsLevel_ != level_) buildLists();
    if (memoryOut_) return Aborted;
    const int room = k_ - level_;  // neighbours allowed to a piece of height level_
    for (; nextRoot_ < n_; nextRoot_++) {
      const int r = nextRoot_;
      const int from = listStart_[r];
      const Word* rr = row(r);
      int& top = top_;
      if (top < 0) {
        if (newEnd_[r] == from) continue;
        if (!startRoot(r)) return Aborted;
        top = 0;
        std::fill(unionAt_.begin(), unionAt_.begin() + W, 0);
        std::fill(borderAt_.begin(), borderAt_.begin() + W, 0);
        candPos_[0] = 0;
      }
      const int firsts = newEnd_[r] - from;
      while (top >= 0) {
        // The next candidate at this depth: among the first pieces at depth 0.
        int p = candPos_[top];
        if (top == 0) {
          if (p >= firsts) p = -1;
        } else {
          const Word* cands = candidatesAt(top);
          int w = p >> 6;
          Word x = w < rootWords_ ? cands[w] & (~Word{0} << (p & 63)) : 0;
          while (x == 0 && ++w < rootWords_) x = cands[w];
          p = x != 0 ? w * 64 + std::countr_zero(x) : -1;
        }
        if (p < 0) {
          top--;
          continue;
        }
        steps_++;
        if (++ticks_ >= 1024) {
          ticks_ = 0;
          if (timeUp()) return Aborted;
        }
        candPos_[top] = p + 1;
        const int e = list_[from + p];
        const Word* U = unionAt_.data() + static_cast<size_t>(top) * W;
        const Word* B = borderAt_.data() + static_cast<size_t>(top) * W;
        Word* U2 = unionAt_.data() + static_cast<size_t>(top + 1) * W;
        Word* B2 = borderAt_.data() + static_cast<size_t>(top + 1) * W;
        const Word* S = memo_.set(e);
        const Word* N = memo_.neighbours(e);
        for (int w = 0; w < W; w++) {
          B2[w] = B[w] | N[w];
          U2[w] = U[w] | S[w];
        }
        B2[r >> 6] &= ~(Word{1} << (r & 63));
        // The set r + union, with its neighbourhood.
        Word* C = work_.data();
        Word* NC = work_.data() + W;
        for (int w = 0; w < W; w++) {
          C[w] = U2[w];
          NC[w] = B2[w] | (rr[w] & ~U2[w]);
        }
        setBit(C, r);
        if (countOf(NC, W) <= room && memo_.find(C) < 0) {
          if (!insert(C, NC, level_, r)) return Aborted;
          built_ = true;
          if (countOf(C, W) == n_) {
            whole = memo_.size() - 1;
            top = -1;
            break;
          }
        }
        // With one free place the completion walks the graph around r and, for
        // each vertex y it tries, parts of up to the largest piece, while
        // extending filters r's list against the border: the completion is
        // taken when that walk, counted as n walks of the largest piece, costs
        // no more than one filter.
        const int used = countOf(B2, W);
        if (used == room || (used == room - 1 && static_cast<int64_t>(n_) * W * rootLargest_ <=
                                                     static_cast<int64_t>(rootWords_) * (used + 1))) {
          if (!closeOff(r, U2, B2, room - used)) return Aborted;
          if (wholeEntry_ >= 0) {
            whole = wholeEntry_;
            top = -1;
            break;
          }
          continue;
        }
        if (!extensions(r, top, p, U2, B2)) continue;
        top++;
        candPos_[top] = p + 1;
      }
      for (int v : indexed_) slot_[v] = -1;
      indexed_.clear();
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
    const int r = memo_.root(e);
    parent_[globalOf_[r]] = p >= 0 ? globalOf_[p] : -1;
    std::copy(memo_.set(e), memo_.set(e) + W, rest.begin());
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
        const int child = memo_.find(comp.data());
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

}  // namespace ranvik::detail
