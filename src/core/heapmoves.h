// The two moves of a binary heap laid out in an array, for every heap of the
// library: the indexed heap (core/heap), the flush's heaps with their places
// and keys kept their own way, and the heap sort.
#pragma once

namespace ranvik::detail {

// slots gives the heap's entries by position: slots.get(i) is the entry at
// position i, slots.put(i, e) stores e there (and notes where e went), and
// slots.less(a, b) is true when a must stand nearer the top than b. slots is
// taken by value, so that its fields stay in registers. The moving entry is
// held aside while the others shift, and an entry that does not move is not
// written again. The comparisons are those of moves that swap entry by entry,
// so that a heap of any order, one that is not strict included, ends as it
// would with those.

// Moves the entry at position i up to its place.
template <class Slots>
void siftUp(Slots slots, int i) {
  const auto moving = slots.get(i);
  int at = i;
  while (at > 0) {
    const int p = (at - 1) / 2;
    const auto above = slots.get(p);
    if (!slots.less(moving, above)) break;
    slots.put(at, above);
    at = p;
  }
  if (at != i) slots.put(at, moving);
}

// Moves the entry at position i (0 <= i < n) of the heap's n entries down to its place.
template <class Slots>
void siftDown(Slots slots, int n, int i) {
  const auto moving = slots.get(i);
  int at = i;
  for (;;) {
    const int l = 2 * at + 1;
    if (l >= n) break;
    const auto left = slots.get(l);
    const bool leftFirst = slots.less(left, moving);
    if (l + 1 < n) {
      const auto right = slots.get(l + 1);
      if (slots.less(right, leftFirst ? left : moving)) {
        slots.put(at, right);
        at = l + 1;
        continue;
      }
    }
    if (!leftFirst) break;
    slots.put(at, left);
    at = l;
  }
  if (at != i) slots.put(at, moving);
}

}  // namespace ranvik::detail
