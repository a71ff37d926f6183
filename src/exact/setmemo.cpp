// The sets the bottom-up decision has built, each with its neighbourhood, height and root, found by the set.
#include "exact/setmemo.h"

#include <algorithm>
#include <new>

#include "core/wordset.h"

namespace ranvik::detail {

namespace {

// A free slot of the table.
constexpr uint64_t kEmpty = ~uint64_t{0};
constexpr size_t kFirstSlots = 1024;

}  // namespace

void SetMemo::reset(int W) {
  W_ = W;
  sets_.clear();
  nbrs_.clear();
  depth_.clear();
  root_.clear();
  table_.assign(kFirstSlots, kEmpty);
  mask_ = table_.size() - 1;
}

void SetMemo::release() {
  std::vector<Word>().swap(sets_);
  std::vector<Word>().swap(nbrs_);
  std::vector<int>().swap(depth_);
  std::vector<int>().swap(root_);
  std::vector<uint64_t>().swap(table_);
  mask_ = 0;
}

int SetMemo::find(const Word* S) const {
  const uint64_t h = wordset::hashOf(S, W_);
  const uint64_t tag = h >> 32;
  for (size_t i = h & mask_;; i = (i + 1) & mask_) {
    const uint64_t slot = table_[i];
    if (slot == kEmpty) return -1;
    if ((slot >> 32) != tag) continue;
    const int e = static_cast<int>(slot & 0xFFFFFFFFu);
    const Word* key = set(e);
    bool same = true;
    for (int w = 0; w < W_ && same; w++) same = S[w] == key[w];
    if (same) return e;
  }
}

void SetMemo::place(const Word* key, size_t e) {
  const uint64_t h = wordset::hashOf(key, W_);
  size_t i = h & mask_;
  while (table_[i] != kEmpty) i = (i + 1) & mask_;
  table_[i] = (h >> 32) << 32 | e;
}

SetMemo::Added SetMemo::add(const Word* S, const Word* N, int depth, int root, int64_t allowance) {
  const size_t entries = depth_.size();
  if ((entries + 1) * 2 > table_.size()) {
    // The new table holds up to cap / 2 entries: the entry tables are reserved for
    // that many at once, so the bytes counted here are all the memo can take
    // before the next growth (no doubling of a vector past the allowance), and
    // so is the largest old buffer, held while its contents move to the new one.
    const size_t cap = table_.size() * 2;
    const size_t most = cap / 2;
    const size_t moving = std::max(table_.capacity() * sizeof(uint64_t), sets_.capacity() * sizeof(Word));
    const int64_t needed =
        static_cast<int64_t>(cap * sizeof(uint64_t) + most * (2 * W_ * sizeof(Word) + 2 * sizeof(int)) + moving);
    if (needed > allowance) return OverAllowance;
    try {
      sets_.reserve(most * W_);
      nbrs_.reserve(most * W_);
      depth_.reserve(most);
      root_.reserve(most);
      table_.assign(cap, kEmpty);
    } catch (const std::bad_alloc&) {
      return OutOfMemory;
    }
    mask_ = cap - 1;
    for (size_t e = 0; e < entries; e++) place(set(static_cast<int>(e)), e);
  }
  place(S, entries);
  sets_.insert(sets_.end(), S, S + W_);
  nbrs_.insert(nbrs_.end(), N, N + W_);
  depth_.push_back(depth);
  root_.push_back(root);
  return Yes;
}

int64_t SetMemo::bytes() const {
  return static_cast<int64_t>(table_.capacity() * sizeof(uint64_t) +
                              (sets_.capacity() + nbrs_.capacity()) * sizeof(Word) +
                              (depth_.capacity() + root_.capacity()) * sizeof(int));
}

}  // namespace ranvik::detail
