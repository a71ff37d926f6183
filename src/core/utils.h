// Vertex lists, shuffling, sorting, the random generator and the assertion macros.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ranvik::detail {

// Broken invariants and allocation failures end the program, in every build type,
// with one line on standard error: "ranvik: assertion failed in <function>
// (<source>): <condition>".
//
// RV_ASSERT(cond) names the function it stands in, its source module (the file's
// path from src/ on, without the extension) and the condition as written.
// RV_ASSERT_FIXED(cond, which) reports the text of FixedAssertion::which instead:
// messages users may match, whose function, source and condition stay the same
// whatever the code around them becomes. Their texts are in one table
// (fixedAssertion, utils.cpp).
enum class FixedAssertion {
  listCell,
  readAdjacency,
  connectedVertex,
  unconnectedVertex,
  heapRecord,
  heapValues,
  heapPositions,
  setWords,
  decomposeDepth,
  decomposeSingleRoot,
};
constexpr int kFixedAssertionCount = static_cast<int>(FixedAssertion::decomposeSingleRoot) + 1;

// The function, source and condition a failed assertion reports.
struct AssertionSite {
  const char* function;
  std::string_view source;
  const char* condition;
};

// The fixed text of which.
const AssertionSite& fixedAssertion(FixedAssertion which);

// The source module of a file path: from its last "src/" on (the whole path when
// it has none), without the extension. "/a/src/core/heap.cpp" gives "src/core/heap".
constexpr std::string_view sourceModule(std::string_view path) {
  for (size_t at = path.size(); at-- > 0;)
    if (path.compare(at, 4, "src/") == 0 && (at == 0 || path[at - 1] == '/')) {
      path.remove_prefix(at);
      break;
    }
  const size_t end = path.find_last_of("./");
  if (end != std::string_view::npos && path[end] == '.') path.remove_suffix(path.size() - end);
  return path;
}

// The line a failure at site prints, its newline included.
std::string assertionReport(const AssertionSite& site);

[[noreturn]] void assertionFailure(const AssertionSite& site);

#define RV_ASSERT_SITE(text) \
  ::ranvik::detail::AssertionSite { __func__, ::ranvik::detail::sourceModule(__FILE__), (text) }

#define RV_ASSERT(cond)                                                           \
  do {                                                                            \
    if (!(cond)) ::ranvik::detail::assertionFailure(RV_ASSERT_SITE(#cond));       \
  } while (0)

#define RV_ASSERT_FIXED(cond, which)                                                                      \
  do {                                                                                                    \
    if (!(cond))                                                                                          \
      ::ranvik::detail::assertionFailure(                                                                 \
          ::ranvik::detail::fixedAssertion(::ranvik::detail::FixedAssertion::which));                     \
  } while (0)

// A broken invariant found by a check that says what is wrong (a text built at
// run time, reported in place of the condition).
#define RV_FAIL(what) ::ranvik::detail::assertionFailure(RV_ASSERT_SITE(what))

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
