// Bit sets over vertex numbers with their cardinality.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ranvik::detail {

// A Set is one word array: word 0 the cardinality, word 1 the number of data
// words, then the data words. Element v is bit v % 32 of data word v / 32.
// Apart from the exact engines' word sets (core/wordset): their loops want bare 64-bit words, no count.
using Set = uint32_t*;

// Words of a set over the vertices 0 .. n-1, its two leading words included.
inline size_t setWords(int n) { return static_cast<size_t>((n - 1) / 32 + 3); }
// Makes the setWords(n) zeroed words at s an empty set over 0 .. n-1.
inline Set emptySetIn(uint32_t* s, int n) {
  s[1] = static_cast<uint32_t>((n - 1) / 32 + 1);
  return s;
}

extern const uint32_t Cardinal[256];

Set allocSet(int n);
void freeSet(Set s);
void clearSet(Set s);
Set makeSet(const int* list, int count, Set s);
// makeSet on a set known to be empty, and its undoing once the set is no longer
// needed: both in O(count), whatever the size of the set.
Set fillEmptySet(const int* list, int count, Set s);
void emptySetOf(const int* list, int count, Set s);
void addSet(Set src, Set dst);

inline uint32_t setCardinality(const uint32_t* s) { return s[0]; }
inline bool setContains(const uint32_t* s, int v) { return (s[2 + (v >> 5)] >> (v & 31)) & 1u; }
inline void setInsert(uint32_t* s, int v) {
  uint32_t& w = s[2 + (v >> 5)];
  uint32_t bit = 1u << (v & 31);
  if (!(w & bit)) {
    w |= bit;
    s[0]++;
  }
}

// Membership in s when s is given; otherwise binary search in the ascending
// list[0 .. count-1].
int isInSet(int v, const uint32_t* s, const int* list, int count);

}  // namespace ranvik::detail
