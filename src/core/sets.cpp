// Bit sets over vertex numbers with their cardinality.
#include "core/sets.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/utils.h"

namespace ranvik::detail {

// Bits set in each byte value, built two bits at a time: each macro level adds 0, 1, 1 or 2 for
// the next pair. Entry 7, for example, is 3.
const uint32_t Cardinal[256] = {
#define B2(n) n, n + 1, n + 1, n + 2
#define B4(n) B2(n), B2(n + 1), B2(n + 1), B2(n + 2)
#define B6(n) B4(n), B4(n + 1), B4(n + 1), B4(n + 2)
    B6(0), B6(1), B6(1), B6(2)
#undef B2
#undef B4
#undef B6
};

Set allocSet(int n) {
  Set s = static_cast<Set>(std::calloc(setWords(n), sizeof(uint32_t)));
  // Memory that runs out is reported as by operator new: the search that
  // needed the set stops and keeps its trees (see runSearches).
  if (s == nullptr) throw std::bad_alloc();
  return emptySetIn(s, n);
}

void freeSet(Set s) { std::free(s); }

void clearSet(Set s) {
  s[0] = 0;
  // Word 1 is kept, because it tells how many data words there are to clear.
  std::memset(s + 2, 0, sizeof(uint32_t) * s[1]);
}

Set makeSet(const int* list, int count, Set s) {
  clearSet(s);
  for (int i = 0; i < count; i++) setInsert(s, list[i]);
  return s;
}

Set fillEmptySet(const int* list, int count, Set s) {
  for (int i = 0; i < count; i++) setInsert(s, list[i]);
  return s;
}

void emptySetOf(const int* list, int count, Set s) {
  // Clears whole words instead of single bits, so list must cover every element of s for the count
  // of 0 to be true.
  for (int i = 0; i < count; i++) s[2 + (list[i] >> 5)] = 0;
  s[0] = 0;
}

void addSet(Set src, Set dst) {
  // src must not have more data words than dst, as its length bounds the writes.
  uint32_t nw = src[1];
  for (uint32_t i = 0; i < nw; i++) dst[2 + i] |= src[2 + i];
  // The count is taken anew because shared elements must count once: {1, 2} added to {2, 3} gives
  // 3, not 4.
  uint32_t total = 0;
  for (uint32_t i = 0; i < dst[1]; i++) {
    uint32_t w = dst[2 + i];
    total += Cardinal[w & 255] + Cardinal[(w >> 8) & 255] + Cardinal[(w >> 16) & 255] + Cardinal[w >> 24];
  }
  dst[0] = total;
}

int isInSet(int v, const uint32_t* s, const int* list, int count) {
  if (s != nullptr) return setContains(s, v) ? 1 : 0;
  if (count <= 0) return 0;
  int lo = 0, hi = count;
  // Keeps v, if present, within list[lo .. hi-1]. For v = 5 in {2, 5, 9}, lo becomes 1, then hi
  // becomes 2, and list[1] matches.
  while (lo + 1 < hi) {
    int mid = (lo + hi) / 2;
    if (list[mid] > v)
      hi = mid;
    else
      lo = mid;
  }
  return list[lo] == v ? 1 : 0;
}

}  // namespace ranvik::detail
