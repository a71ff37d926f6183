// The sets the bottom-up decision has built, each with its neighbourhood, height and root, found by the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ranvik::detail {

// Entries numbered in the order they were added: a vertex set of W words, its
// neighbourhood, the height it was built with and its root. The sets are found
// by open addressing over a table that doubles as it fills, within a number of
// bytes the caller allows at each growth.
class SetMemo {
 public:
  using Word = uint64_t;
  enum Added { Yes, OverAllowance, OutOfMemory };

  // Empties the memo for sets of W words (its buffers are kept).
  void reset(int W);
  // Gives back every buffer.
  void release();

  // The entry holding the set S, -1 for none.
  int find(const Word* S) const;
  // Adds S (not in the memo) with its neighbourhood N. Before a growth the
  // bytes of the memo after it, with the largest old buffer held while its
  // contents move, must stay within allowance: OverAllowance when they would
  // not, OutOfMemory when the process has less memory; the memo then holds
  // what it held.
  Added add(const Word* S, const Word* N, int depth, int root, int64_t allowance);

  int size() const { return static_cast<int>(depth_.size()); }
  const Word* set(int e) const { return sets_.data() + static_cast<size_t>(e) * W_; }
  const Word* neighbours(int e) const { return nbrs_.data() + static_cast<size_t>(e) * W_; }
  int depth(int e) const { return depth_[e]; }
  int root(int e) const { return root_[e]; }
  // The bytes its buffers take.
  int64_t bytes() const;

 private:
  void place(const Word* key, size_t e);

  int W_ = 1;
  std::vector<Word> sets_, nbrs_;
  std::vector<int> depth_, root_;
  // Open addressing over the entries: the high half of the set's hash above the
  // entry number, all ones when free.
  std::vector<uint64_t> table_;
  size_t mask_ = 0;
};

}  // namespace ranvik::detail
