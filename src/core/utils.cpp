// Vertex lists, shuffling, sorting and the assertion reports.
#include "core/utils.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/heapmoves.h"

namespace ranvik::detail {

namespace {

// The source is a string_view, which need not end in a null, so it is printed as %.*s with an
// explicit length. Both reporting functions use this one format, so a report and the printed line
// have the same text.
constexpr const char* kAssertionFormat = "ranvik: assertion failed in %s (%.*s): %s\n";

// The fixed messages, in the order of FixedAssertion. Those of newLNode,
// lireGraphe, allocSet and allocHeap's record stand at no check: the first
// three allocations report std::bad_alloc, and a heap's record is its caller's.
constexpr AssertionSite kFixedAssertions[] = {
    {"newLNode", "src/lists", "sommet != NULL"},
    {"lireGraphe", "src/lire", "adj != NULL"},
    {"vertexWithManyConnections", "src/graph", "heap->n != 0"},
    {"makeListWithUnconnectedVertices", "src/decompose", "nbN4Con[u] == 0"},
    {"allocHeap", "src/heap", "F != NULL"},
    {"allocHeap", "src/heap", "F->val != NULL"},
    {"allocHeap", "src/heap", "F->ind != NULL"},
    {"allocSet", "src/sets", "s != NULL"},
    {"decompose", "src/decompose", "depth <= g->n"},
    {"decompose", "src/decompose", "(root->next == NULL) || (depth > 0)"},
};
// This checks only the number of rows. The lookup is by enumerator value, so a new enumerator also
// needs its row at the same position.
static_assert(std::size(kFixedAssertions) == static_cast<size_t>(kFixedAssertionCount));

int sourceLength(const AssertionSite& site) { return static_cast<int>(site.source.size()); }

}  // namespace

const AssertionSite& fixedAssertion(FixedAssertion which) { return kFixedAssertions[static_cast<int>(which)]; }

std::string assertionReport(const AssertionSite& site) {
  // With a null buffer and size 0, snprintf only measures; the length excludes the terminating
  // null.
  const int length =
      std::snprintf(nullptr, 0, kAssertionFormat, site.function, sourceLength(site), site.source.data(), site.condition);
  std::string line(static_cast<size_t>(length), '\0');
  // The extra byte lets snprintf write its null over the string's own terminator instead of
  // cutting off the newline.
  std::snprintf(line.data(), line.size() + 1, kAssertionFormat, site.function, sourceLength(site), site.source.data(),
                site.condition);
  return line;
}

void assertionFailure(const AssertionSite& site) {
  std::fflush(stdout);
  std::fprintf(stderr, kAssertionFormat, site.function, sourceLength(site), site.source.data(), site.condition);
  std::fflush(stderr);
  std::abort();
}

void copyList(int* dst, const int* src, int count) {
  if (count > 0) std::memcpy(dst, src, sizeof(int) * static_cast<size_t>(count));
}

void shakeList(int* list, int* pos, int len, int nbSwaps, Rng& rng) {
  for (int s = 0; s < nbSwaps; s++) {
    // len must be positive, since it is the divisor. i and j may coincide, and the swap then
    // changes nothing.
    int i = rng.draw() % len;
    int j = rng.draw() % len;
    std::swap(list[i], list[j]);
    pos[list[i]] = i;
    pos[list[j]] = j;
  }
}

namespace {

void insertionSort(int* arr, int begin, int end) {
  for (int i = begin + 1; i <= end; i++) {
    int v = arr[i];
    int j = i - 1;
    while (j >= begin && arr[j] > v) {
      arr[j + 1] = arr[j];
      j--;
    }
    arr[j + 1] = v;
  }
}

// A range of plain values for the moves of core/heapmoves, smaller first.
struct ValueSlots {
  int* a;
  int get(int i) const { return a[i]; }
  void put(int i, int v) const { a[i] = v; }
  static bool less(int x, int y) { return x < y; }
};

// Heap sort of arr[begin .. end]: a min-heap emptied from the back gives a
// descending range, reversed at the end.
void heapSortRange(int* arr, int begin, int end) {
  const ValueSlots a{arr + begin};
  int N = end - begin + 1;
  for (int k = (N + 1) / 2; k >= 0; k--) siftDown(a, N, k);
  for (int s = N; s >= 2; s--) {
    std::swap(a.a[0], a.a[s - 1]);
    siftDown(a, s - 1, 0);
  }
  for (int k = 0; k < N / 2; k++) std::swap(a.a[k], a.a[N - 1 - k]);
}

// Returns the position of the median, not its value: 2, 9, 4 gives end, and three equal values
// give mid.
int medianOfThree(const int* arr, int begin, int mid, int end) {
  int a = arr[begin], b = arr[mid], c = arr[end];
  if (a < b && b < c) return mid;
  if (a < c && c <= b) return end;
  if (b <= a && a < c) return begin;
  if (b < c && c <= a) return end;
  if (c <= a && a < b) return begin;
  return mid;
}

// d limits the partition depth: once it reaches 0, heap sort finishes the range, so bad pivots
// cannot make the sort quadratic.
void introStep(int* arr, int begin, int end, int d) {
  for (;;) {
    int size = end - begin + 1;
    if (size < 16) {
      insertionSort(arr, begin, end);
      return;
    }
    if (d == 0) {
      heapSortRange(arr, begin, end);
      return;
    }
    int p = medianOfThree(arr, begin, begin + size / 2, end);
    std::swap(arr[p], arr[end]);
    int pivot = arr[end];
    int i = begin - 1;
    // Before each step arr[begin .. i] is at most pivot and arr[i + 1 .. j - 1] is above it. For 3
    // 8 1 5 with pivot 5, the scan leaves 3 1 8 5 and the swap after it gives 3 1 5 8, so q is the
    // third place.
    for (int j = begin; j < end; j++)
      if (arr[j] <= pivot) std::swap(arr[++i], arr[j]);
    std::swap(arr[i + 1], arr[end]);
    int q = i + 1;
    introStep(arr, begin, q - 1, d - 1);
    begin = q + 1;
    d = d - 1;
  }
}

}  // namespace

void Introsort(int* arr, int begin, int end) {
  if (end <= begin) return;
  // 1000 elements give 2 ln 999 = 13.8, so d = 13.
  int d = static_cast<int>(2.0 * std::log(static_cast<double>(end - begin)));
  introStep(arr, begin, end, d);
}

void QSort1(int* list, const int* key, int lo, int hi) {
  for (;;) {
    // The pivot is kept as a key value, so swaps cannot change it. Both scans stop at keys equal
    // to it, which keeps them inside the range. Entries with equal keys may change their order.
    int p = key[list[(lo + hi) / 2]];
    int i = lo, j = hi;
    do {
      while (key[list[i]] < p) i++;
      while (key[list[j]] > p) j--;
      if (i <= j) {
        std::swap(list[i], list[j]);
        i++;
        j--;
      }
    } while (i <= j);
    // Recursing into the shorter part and looping on the longer keeps the stack logarithmic. With
    // lo = 0, hi = 9, j = 6 and i = 8, the call sorts 8 .. 9 and the loop goes on with 0 .. 6.
    if (j - lo > hi - i) {
      if (i < hi) QSort1(list, key, i, hi);
      if (!(lo < j)) return;
      hi = j;
    } else {
      if (lo < j) QSort1(list, key, lo, j);
      if (!(i < hi)) return;
      lo = i;
    }
  }
}

}  // namespace ranvik::detail
