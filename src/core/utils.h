// Vertex lists, shuffling, sorting, the random generator and the assertion macro.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ranvik::detail {

// Broken invariants and allocation failures end the program, in every build type.
// The report names the function, the source module and the condition.
[[noreturn]] void assertionFailure(const char* function, const char* source, const char* condition);

#define RV_ASSERT(cond, function, source, text)                                   \
  do {                                                                            \
    if (!(cond)) ::ranvik::detail::assertionFailure((function), (source), (text)); \
  } while (0)

// Heavy checks (full recounts) run only in builds without NDEBUG.
#ifdef NDEBUG
#define RV_DEBUG_ONLY(stmt) \
  do {                      \
  } while (0)
#else
#define RV_DEBUG_ONLY(stmt) \
  do {                      \
    stmt;                   \
  } while (0)
#endif

// The splitmix64 mixing function: a well-spread 64-bit value for every 64-bit input.
inline uint64_t splitmix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// The single source of random draws. A non-negative 31-bit value per draw, like
// the C library's generator, so that draw() % k and draw() % 100 < p keep their
// usual meaning. Swapping the generator means changing this struct only.
struct Rng {
  uint64_t state = 0x853c49e6748fea9bULL;

  void seed(uint64_t s) { state = s * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL; }
  int draw() {
    const uint64_t z = splitmix64(state);
    state += 0x9E3779B97F4A7C15ULL;
    return static_cast<int>(z >> 33);
  }
};

// Copies src[0 .. count-1] into dst[0 .. count-1] (non-overlapping).
void copyList(int* dst, const int* src, int count);

// nbSwaps random transpositions inside list[0 .. len-1], keeping pos[list[i]] == i.
void shakeList(int* list, int* pos, int len, int nbSwaps, Rng& rng);

// Sorts arr[begin .. end] (inclusive) ascending.
void Introsort(int* arr, int begin, int end);

// Sorts list[lo .. hi] (inclusive) by ascending key[list[i]]; lo <= hi.
void QSort1(int* list, const int* key, int lo, int hi);

}  // namespace ranvik::detail
