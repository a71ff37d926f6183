// Bit sets with their cardinality, and the membership test over a set or a sorted list.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "core/sets.h"

using namespace ranvik::detail;

namespace {

// Recounts the members from the bits alone: s[1] gives the number of words and the bits start at
// s[2], so the count stored in s[0] is never read and a wrong one shows up as a difference.
uint32_t countBits(const uint32_t* s) {
  uint32_t c = 0;
  for (uint32_t i = 0; i < s[1]; i++) c += static_cast<uint32_t>(std::popcount(s[2 + i]));
  return c;
}

TEST(Sets, CardinalIsThePopulationCountOfEveryByte) {
  for (uint32_t b = 0; b < 256; b++) EXPECT_EQ(Cardinal[b], static_cast<uint32_t>(std::popcount(b))) << b;
}

TEST(Sets, AllocationSizesAndEmptiness) {
  // The word count is n / 32 rounded up: 32 values fit in one word, 33 need a second, and 1000
  // (31.25 words) take 32.
  const std::vector<std::pair<int, uint32_t>> cases = {{1, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}, {1000, 32}};
  for (auto [n, words] : cases) {
    Set s = allocSet(n);
    EXPECT_EQ(s[1], words) << n;
    EXPECT_EQ(setCardinality(s), 0u) << n;
    for (int v = 0; v < n; v++) ASSERT_FALSE(setContains(s, v)) << n << " " << v;
    EXPECT_EQ(countBits(s), 0u);
    freeSet(s);
    // The same layout on words of the caller's.
    EXPECT_EQ(setWords(n), words + 2u) << n;
    // One word more than the set needs, kept at zero as a guard. Inserting n - 1, the highest
    // value the set can hold, must leave it untouched.
    std::vector<uint32_t> store(setWords(n) + 1, 0);
    Set t = emptySetIn(store.data(), n);
    EXPECT_EQ(t[1], words) << n;
    setInsert(t, n - 1);
    EXPECT_EQ(setCardinality(t), 1u);
    EXPECT_EQ(store.back(), 0u) << n << ": a word past the set was written";
  }
}

TEST(Sets, ElementLayoutAcrossWordBoundaries) {
  Set s = allocSet(100);
  // Values on both sides of the word boundaries. Value v is bit v % 32 of word 2 + v / 32, so 31
  // is the top bit of s[2], 32 the lowest of s[3], and 99 = 3 * 32 + 3 is bit 3 of s[5].
  for (int v : {0, 31, 32, 63, 64, 99}) setInsert(s, v);
  EXPECT_EQ(s[2], 0x80000001u);
  EXPECT_EQ(s[3], 0x80000001u);
  EXPECT_EQ(s[4], 1u);
  EXPECT_EQ(s[5], 1u << 3);
  EXPECT_EQ(setCardinality(s), 6u);
  setInsert(s, 63);  // already there: no change
  EXPECT_EQ(setCardinality(s), 6u);
  for (int v = 0; v < 100; v++) EXPECT_EQ(setContains(s, v), v == 0 || v == 31 || v == 32 || v == 63 || v == 64 || v == 99);
  freeSet(s);
}

TEST(Sets, MakeSetEmptiesFirstAndCountsDistinctValues) {
  Set s = allocSet(70);
  // The temporary vector lives until the end of this statement, so its pointer is valid for the
  // call only. Six entries hold three distinct values.
  makeSet(std::vector<int>{69, 1, 69, 40, 1, 1}.data(), 6, s);
  EXPECT_EQ(setCardinality(s), 3u);
  EXPECT_EQ(countBits(s), 3u);
  EXPECT_TRUE(setContains(s, 69) && setContains(s, 1) && setContains(s, 40));

  std::vector<int> two = {5, 6};
  EXPECT_EQ(makeSet(two.data(), 2, s), s);
  EXPECT_EQ(setCardinality(s), 2u);
  EXPECT_FALSE(setContains(s, 69));
  EXPECT_FALSE(setContains(s, 40));

  // A null list is accepted with length 0. The set is emptied but keeps its three words, 70 / 32
  // rounded up.
  makeSet(nullptr, 0, s);
  EXPECT_EQ(setCardinality(s), 0u);
  EXPECT_EQ(countBits(s), 0u);
  EXPECT_EQ(s[1], 3u);
  freeSet(s);
}

TEST(Sets, ClearSetKeepsTheWordCount) {
  Set s = allocSet(200);
  // Steps of 7 put at least one member in each of the seven words, so a word left uncleared would
  // be noticed.
  for (int v = 0; v < 200; v += 7) setInsert(s, v);
  clearSet(s);
  EXPECT_EQ(setCardinality(s), 0u);
  EXPECT_EQ(countBits(s), 0u);
  EXPECT_EQ(s[1], 7u);
  freeSet(s);
}

TEST(Sets, AddSetUnitesAndRecounts) {
  std::mt19937 gen(5);
  const int n = 300;
  for (int trial = 0; trial < 20; trial++) {
    Set a = allocSet(n), b = allocSet(n);
    // The reference for the union, which addSet leaves in its second argument. Draws may repeat or
    // fall in both sets, so the expected count comes from here and not from the number of
    // insertions.
    std::vector<bool> ref(n, false);
    for (int i = 0; i < 80; i++) {
      int x = static_cast<int>(gen() % n), y = static_cast<int>(gen() % n);
      setInsert(a, x);
      setInsert(b, y);
      ref[x] = ref[y] = true;
    }
    addSet(a, b);
    EXPECT_EQ(setCardinality(b), static_cast<uint32_t>(std::count(ref.begin(), ref.end(), true)));
    for (int v = 0; v < n; v++) ASSERT_EQ(setContains(b, v), ref[v]);
    freeSet(a);
    freeSet(b);
  }
}

TEST(Sets, AddSetRepairsAStaleCardinality) {
  Set s = allocSet(64);
  for (int v : {0, 8, 16, 24, 33, 63}) setInsert(s, v);
  std::vector<uint32_t> bits(s + 2, s + 4);
  // The stored count is spoiled by hand. Uniting the set with itself changes no bit, so 6 can only
  // come from a recount.
  s[0] = 99;
  addSet(s, s);
  EXPECT_EQ(setCardinality(s), 6u);
  EXPECT_EQ(std::vector<uint32_t>(s + 2, s + 4), bits);

  Set empty = allocSet(64);
  // Now both stored counts are 0, so adding them up would give 0 instead of 6.
  s[0] = 0;
  addSet(empty, s);
  EXPECT_EQ(setCardinality(s), 6u);
  EXPECT_EQ(std::vector<uint32_t>(s + 2, s + 4), bits);
  freeSet(s);
  freeSet(empty);
}

TEST(Sets, IsInSetAnswersFromTheSetAlone) {
  Set s = allocSet(50);
  setInsert(s, 17);
  EXPECT_EQ(isInSet(17, s, nullptr, 0), 1);
  EXPECT_EQ(isInSet(18, s, nullptr, 0), 0);
  // The list is not consulted when a set is given.
  std::vector<int> list = {18};
  EXPECT_EQ(isInSet(18, s, list.data(), 1), 0);
  freeSet(s);
}

TEST(Sets, IsInSetSearchesTheSortedList) {
  struct Case {
    std::vector<int> list;
    int v, expect;
  };
  const std::vector<Case> cases = {
      {{}, 3, 0},           {{4}, 4, 1},          {{4}, 3, 0},          {{4}, 5, 0},
      {{2, 4, 9}, 1, 0},    {{2, 4, 9}, 2, 1},    {{2, 4, 9}, 9, 1},    {{2, 4, 9}, 10, 0},
      {{2, 4, 9}, 5, 0},    {{1, 2}, 1, 1},       {{1, 2}, 2, 1},       {{0, 3, 5, 8}, 8, 1},
  };
  // An empty list goes in as a null pointer with size 0, which must answer 0 without a read.
  for (const auto& c : cases)
    EXPECT_EQ(isInSet(c.v, nullptr, c.list.empty() ? nullptr : c.list.data(), static_cast<int>(c.list.size())),
              c.expect)
        << "v=" << c.v << " size=" << c.list.size();

  std::mt19937 gen(9);
  for (int trial = 0; trial < 200; trial++) {
    std::vector<int> list;
    // Going through x in ascending order keeps the list sorted and free of repeats, as the search
    // and std::binary_search need.
    for (int x = 0; x < 120; x++)
      if (gen() % 3 == 0) list.push_back(x);
    if (list.empty()) continue;
    // The list holds values from 0 to 119, so the probes run past both ends.
    for (int v = -1; v <= 121; v++)
      ASSERT_EQ(isInSet(v, nullptr, list.data(), static_cast<int>(list.size())),
                std::binary_search(list.begin(), list.end(), v) ? 1 : 0);
  }
}

}  // namespace
