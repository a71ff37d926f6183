// Vertex lists: copy, shuffle with a position index, and the two sorts; the assertion reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/utils.h"

using namespace ranvik::detail;

namespace {

// Checks the array helpers on vertex lists and the text of assertion reports. The sorts work in
// place on an inclusive index range, so their tests compare with std::sort inside the range and
// look for changes outside it. The shuffle tests keep a list and its position index in step and
// replay the same random draws from a twin generator. The last tests compare the fixed report
// texts, the shortening of source paths to module names, and what a failing assertion prints as
// the process dies.
TEST(CopyList, CopiesExactlyCountEntries) {
  std::vector<int> src = {4, 5, 6, 7}, dst = {0, 0, 0, 0, 0};
  // The fourth entry must stay 0 although src holds 7 there, so a copy running one too far would
  // show.
  copyList(dst.data(), src.data(), 3);
  EXPECT_EQ(dst, (std::vector<int>{4, 5, 6, 0, 0}));
  copyList(dst.data(), src.data(), 0);
  EXPECT_EQ(dst, (std::vector<int>{4, 5, 6, 0, 0}));
}

TEST(ShakeList, KeepsAPermutationAndItsInverse) {
  Rng rng;
  rng.seed(12);
  for (int len : {1, 2, 5, 64}) {
    // Values are not positions: the inverse index is indexed by value.
    std::vector<int> list(len), pos(3 * len + 1, -7);
    // The values are 1, 4, 7 and so on, at most 3 * len - 2, which fits pos. Entries of pos that
    // belong to no value keep -7.
    for (int i = 0; i < len; i++) {
      list[i] = 3 * i + 1;
      pos[list[i]] = i;
    }
    const std::vector<int> original = list, originalPos = pos;
    // Zero swaps must leave both arrays as they were.
    shakeList(list.data(), pos.data(), len, 0, rng);
    EXPECT_EQ(list, original);
    EXPECT_EQ(pos, originalPos);

    bool moved = false;
    for (int round = 0; round < 20; round++) {
      // Rounds build on each other, as list is not reset. With len 2 a round makes two swaps,
      // which may cancel out or swap an entry with itself, hence many rounds before moved is
      // judged.
      shakeList(list.data(), pos.data(), len, len / 2 + 1, rng);
      for (int i = 0; i < len; i++) ASSERT_EQ(pos[list[i]], i);
      std::vector<int> sorted = list;
      std::sort(sorted.begin(), sorted.end());
      ASSERT_EQ(sorted, original);
      moved = moved || list != original;
    }
    if (len > 1) {
      EXPECT_TRUE(moved) << "no transposition ever changed a list of " << len;
    }
  }
}

TEST(ShakeList, DrawsTwoNumbersPerSwap) {
  Rng a, b;
  a.seed(3);
  b.seed(3);
  std::vector<int> list = {0, 1, 2, 3, 4, 5, 6}, pos = {0, 1, 2, 3, 4, 5, 6};
  shakeList(list.data(), pos.data(), 7, 5, a);
  std::vector<int> expect = {0, 1, 2, 3, 4, 5, 6};
  // Replays the five swaps on a plain list. A pair with i == j changes nothing but still uses up
  // both draws.
  for (int s = 0; s < 5; s++) {
    int i = b.draw() % 7;
    int j = b.draw() % 7;
    std::swap(expect[i], expect[j]);
  }
  EXPECT_EQ(list, expect);
  // Both generators must now stand at the same place, ten draws on, so a shuffle that drew more or
  // fewer numbers would show here.
  EXPECT_EQ(a.draw(), b.draw());
}

// Builds n values of the named shape; an unknown name leaves zeros. Shapes that draw from gen
// depend on all earlier draws, so reordering the calls changes the data. For example, organPipe
// with n = 5 gives 0, 1, 2, 2, 1.
std::vector<int> pattern(const std::string& kind, int n, std::mt19937& gen) {
  std::vector<int> a(n);
  for (int i = 0; i < n; i++) {
    if (kind == "sorted") a[i] = i;
    if (kind == "reverse") a[i] = n - i;
    if (kind == "equal") a[i] = 7;
    if (kind == "random") a[i] = static_cast<int>(gen() % 1000) - 500;
    if (kind == "twoValues") a[i] = static_cast<int>(gen() % 2);
    if (kind == "organPipe") a[i] = std::min(i, n - i);
    // Mostly the largest value: the median of three keeps picking it, the
    // partitions stay lopsided and the depth limit sends the range to heap sort.
    if (kind == "mostlyMax") a[i] = gen() % 10 == 0 ? static_cast<int>(gen() % 100) : 1000;
  }
  return a;
}

TEST(Introsort, SortsEveryShapeAndSize) {
  std::mt19937 gen(17);
  for (const char* kind : {"sorted", "reverse", "equal", "random", "twoValues", "organPipe", "mostlyMax"})
    for (int n : {0, 1, 2, 3, 15, 16, 17, 31, 100, 1000, 20000}) {
      std::vector<int> a = pattern(kind, n, gen), expect = a;
      std::sort(expect.begin(), expect.end());
      // The upper bound is inclusive, so n = 0 passes the empty range 0 to -1, which must do
      // nothing.
      Introsort(a.data(), 0, n - 1);
      ASSERT_EQ(a, expect) << kind << " n=" << n;
    }
}

TEST(Introsort, TouchesNothingOutsideTheRange) {
  std::mt19937 gen(23);
  for (const char* kind : {"random", "mostlyMax", "equal"})
    for (int n : {5, 16, 40, 1000}) {
      // Larger values before and smaller after, so any spill shows.
      std::vector<int> a(10, 5000);
      std::vector<int> mid = pattern(kind, n, gen);
      a.insert(a.end(), mid.begin(), mid.end());
      a.insert(a.end(), {-9000, -9001, -9002});
      std::vector<int> expect = a;
      std::sort(expect.begin() + 10, expect.begin() + 10 + n);
      // With n = 5 this sorts positions 10 to 14; the ten entries before and the three after must
      // keep their places.
      Introsort(a.data(), 10, 10 + n - 1);
      ASSERT_EQ(a, expect) << kind << " n=" << n;
    }
}

// Checks that keys do not fall from lo to hi, both inclusive, that entries outside are unmoved,
// and that the range still holds the same vertices. Vertices with equal keys may come in any
// order.
void expectSortedByKey(const std::vector<int>& list, const std::vector<int>& original, const std::vector<int>& key,
                       int lo, int hi) {
  for (int i = lo; i < hi; i++) ASSERT_LE(key[list[i]], key[list[i + 1]]) << "at " << i;
  for (int i = 0; i < static_cast<int>(list.size()); i++)
    if (i < lo || i > hi) {
      ASSERT_EQ(list[i], original[i]) << "outside the range at " << i;
    }
  std::vector<int> a(list.begin() + lo, list.begin() + hi + 1), b(original.begin() + lo, original.begin() + hi + 1);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  ASSERT_EQ(a, b);
}

TEST(QSort1, SortsVerticesByKey) {
  std::mt19937 gen(29);
  for (int keyRange : {1, 2, 5, 1000000})
    for (int n : {1, 2, 3, 10, 101, 5000}) {
      // Vertex numbers are a shuffled range, keys are indexed by vertex.
      std::vector<int> list(n), key(n);
      std::iota(list.begin(), list.end(), 0);
      std::shuffle(list.begin(), list.end(), gen);
      // A keyRange of 1 makes all keys equal, while the largest makes repeats rare.
      for (auto& k : key) k = static_cast<int>(gen() % keyRange);
      // The second range is the middle part: n = 10 gives positions 3 to 6.
      for (auto [lo, hi] : {std::pair{0, n - 1}, std::pair{n / 3, n - 1 - n / 3}}) {
        if (lo > hi) continue;
        std::vector<int> l = list;
        QSort1(l.data(), key.data(), lo, hi);
        expectSortedByKey(l, list, key, lo, hi);
        // A fatal assertion in the helper returns only from the helper, so the loops have to be
        // left here.
        if (HasFatalFailure()) return;
      }
    }
}

TEST(QSort1, SortedAndReversedKeys) {
  for (int n : {2, 17, 4096}) {
    std::vector<int> list(n), up(n), down(n);
    std::iota(list.begin(), list.end(), 0);
    // The list starts as 0 to n - 1, so it is already in order for up and has to be fully reversed
    // for down.
    for (int v = 0; v < n; v++) {
      up[v] = v;
      down[v] = n - v;
    }
    for (const auto* key : {&up, &down}) {
      std::vector<int> l = list;
      QSort1(l.data(), key->data(), 0, n - 1);
      expectSortedByKey(l, list, *key, 0, n - 1);
    }
  }
}

// ---- assertion reports ----

// The messages users may match, each exactly as printed.
TEST(FixedAssertion, EveryMessageAsDocumented) {
  const std::pair<FixedAssertion, const char*> cases[] = {
      {FixedAssertion::listCell, "ranvik: assertion failed in newLNode (src/lists): sommet != NULL\n"},
      {FixedAssertion::readAdjacency, "ranvik: assertion failed in lireGraphe (src/lire): adj != NULL\n"},
      {FixedAssertion::connectedVertex,
       "ranvik: assertion failed in vertexWithManyConnections (src/graph): heap->n != 0\n"},
      {FixedAssertion::unconnectedVertex,
       "ranvik: assertion failed in makeListWithUnconnectedVertices (src/decompose): nbN4Con[u] == 0\n"},
      {FixedAssertion::heapRecord, "ranvik: assertion failed in allocHeap (src/heap): F != NULL\n"},
      {FixedAssertion::heapValues, "ranvik: assertion failed in allocHeap (src/heap): F->val != NULL\n"},
      {FixedAssertion::heapPositions, "ranvik: assertion failed in allocHeap (src/heap): F->ind != NULL\n"},
      {FixedAssertion::setWords, "ranvik: assertion failed in allocSet (src/sets): s != NULL\n"},
      {FixedAssertion::decomposeDepth, "ranvik: assertion failed in decompose (src/decompose): depth <= g->n\n"},
      {FixedAssertion::decomposeSingleRoot,
       "ranvik: assertion failed in decompose (src/decompose): (root->next == NULL) || (depth > 0)\n"},
  };
  // Ties the table to the enumeration's count, so an added assertion without a row here fails.
  EXPECT_EQ(std::size(cases), static_cast<size_t>(kFixedAssertionCount));
  for (const auto& [which, line] : cases) EXPECT_EQ(assertionReport(fixedAssertion(which)), line);
}

TEST(SourceModule, FromTheLastSrcFolderWithoutTheExtension) {
  // The last folder named exactly src starts the module, so mysrc does not count. Without such a
  // folder the whole path stays, and a dot in a folder name is no extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/work/ranvik/src/core/heap.cpp", "src/core/heap"},
      {"src/io/textscan.h", "src/io/textscan"},
      {"/home/src/ranvik/src/construct/greedy.cpp", "src/construct/greedy"},
      {"/a/mysrc/b/c.cpp", "/a/mysrc/b/c"},
      {"../tests/core/test_utils.cpp", "../tests/core/test_utils"},
      {"/a.b/src/run/runloop", "src/run/runloop"},
  };
  for (const auto& [path, module] : cases) EXPECT_EQ(sourceModule(path), module) << path;
}

// The death test below matches this function's name and its condition word for word, so changing
// either means changing the expected text. An odd 7 fails the first half of the condition.
int checkedHalf(int v) {
  RV_ASSERT(v % 2 == 0 && v >= 0);
  return v / 2;
}

TEST(AssertionDeathTest, NamesItsFunctionModuleAndCondition) {
  EXPECT_EQ(checkedHalf(8), 4);
  // The expected text is a regular expression, hence the escaped parentheses; the leading .*
  // accepts whatever folder the build puts before the path.
  EXPECT_DEATH(checkedHalf(7),
               "ranvik: assertion failed in checkedHalf \\(.*tests/core/test_utils\\): v % 2 == 0 && v >= 0\n");
}

TEST(AssertionDeathTest, FailureWithATextBuiltAtRunTime) {
  const std::string why = "vertex " + std::to_string(3) + " twice";
  // TestBody is the method googletest generates around a test's code, so it is the function named
  // in the report.
  EXPECT_DEATH(RV_FAIL(why.c_str()), "ranvik: assertion failed in TestBody \\(.*tests/core/test_utils\\): vertex 3 twice\n");
}

}  // namespace
