// The memo of built sets: every set found again across the table's growths, and the allowance kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "exact/setmemo.h"

using namespace ranvik::detail;

namespace {

// The set of number i over two words: i in the first, its square in the second.
std::vector<uint64_t> setOf(uint64_t i) { return {i, i * i + 7}; }

}  // namespace

TEST(SetMemo, FindsEverySetAcrossGrowthsWithItsRecord) {
  SetMemo memo;
  memo.reset(2);
  const int count = 5000;  // several growths of the table
  for (int i = 1; i <= count; i++) {
    const std::vector<uint64_t> s = setOf(static_cast<uint64_t>(i)), nb = setOf(static_cast<uint64_t>(i) + 1);
    ASSERT_EQ(memo.find(s.data()), -1);
    ASSERT_EQ(memo.add(s.data(), nb.data(), i % 7, i % 11, INT64_MAX), SetMemo::Yes);
  }
  ASSERT_EQ(memo.size(), count);
  for (int i = 1; i <= count; i++) {
    const std::vector<uint64_t> s = setOf(static_cast<uint64_t>(i));
    const int e = memo.find(s.data());
    ASSERT_EQ(e, i - 1);
    EXPECT_EQ(memo.set(e)[1], s[1]);
    EXPECT_EQ(memo.neighbours(e)[0], static_cast<uint64_t>(i) + 1);
    EXPECT_EQ(memo.depth(e), i % 7);
    EXPECT_EQ(memo.root(e), i % 11);
  }
  memo.reset(2);
  EXPECT_EQ(memo.size(), 0);
  EXPECT_EQ(memo.find(setOf(1).data()), -1);
}

TEST(SetMemo, AGrowthPastTheAllowanceIsRefusedAndTheMemoKept) {
  SetMemo memo;
  memo.reset(1);
  const int64_t allowance = 64 << 10;
  int added = 0;
  for (uint64_t i = 1;; i++) {
    const uint64_t s = i, nb = 0;
    const SetMemo::Added a = memo.add(&s, &nb, 1, 0, allowance);
    if (a != SetMemo::Yes) {
      EXPECT_EQ(a, SetMemo::OverAllowance);
      break;
    }
    added++;
    ASSERT_LE(memo.bytes(), allowance);
  }
  EXPECT_GT(added, 0);
  EXPECT_EQ(memo.size(), added);
  for (uint64_t i = 1; i <= static_cast<uint64_t>(added); i++) EXPECT_EQ(memo.find(&i), static_cast<int>(i - 1));
  memo.release();
  EXPECT_EQ(memo.bytes(), 0);
}
