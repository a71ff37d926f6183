// Vertex sets as arrays of 64-bit words, as the exact engines hold them: bit
// operations, counts, iteration and a hash of a set. Apart from core/sets' Set:
// no count word to keep up in the engines' inner loops, a popcount per word.
#pragma once

#include <bit>
#include <cstdint>

namespace ranvik::detail {

namespace wordset {

using Word = uint64_t;

inline bool testBit(const Word* s, int v) { return (s[v >> 6] >> (v & 63)) & 1u; }
inline void setBit(Word* s, int v) { s[v >> 6] |= Word{1} << (v & 63); }
inline void clearBit(Word* s, int v) { s[v >> 6] &= ~(Word{1} << (v & 63)); }

// Elements of s (W words).
inline int countOf(const Word* s, int W) {
  int c = 0;
  for (int w = 0; w < W; w++) c += std::popcount(s[w]);
  return c;
}

// Elements of a and b both.
inline int andCount(const Word* a, const Word* b, int W) {
  int c = 0;
  for (int w = 0; w < W; w++) c += std::popcount(a[w] & b[w]);
  return c;
}

// Calls f(v) for each element of s in ascending order.
template <class F>
void forEach(const Word* s, int W, F f) {
  for (int w = 0; w < W; w++)
    for (Word x = s[w]; x != 0; x &= x - 1) f(w * 64 + std::countr_zero(x));
}

// A hash of the set's words, mixed word by word.
inline uint64_t hashOf(const Word* s, int W) {
  uint64_t h = 0x9E3779B97F4A7C15ULL;
  for (int w = 0; w < W; w++) {
    h ^= s[w] + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ULL;
  }
  return h ^ (h >> 31);
}

}  // namespace wordset

}  // namespace ranvik::detail
