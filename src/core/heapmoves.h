// The two moves of a binary heap laid out in an array, for every heap of the
// library: the indexed heap (core/heap), the flush's heaps with their places
// and keys kept their own way, and the heap sort.
#pragma once

namespace ranvik::detail {

// slots gives the heap's entries by position: slots.get(i) is the entry at
// position i, slots.put(i, e) stores e there (and notes where e went), and
// slots.less(a, b) is true when a must stand nearer the top than b. The moving
// entry is held aside while the others shift; the comparisons are those of the
// moves that swap entry by entry, so that a heap of any order, one that is not
// strict included, ends as it would with those.

// Moves the entry at position i up to its place.
template <class Slots>
void siftUp(const Slots& slots, int i) {
  const auto moving = slots.get(i);
  while (i > 0) {
    const int p = (i - 1) / 2;
    const auto above = slots.get(p);
    if (!slots.less(moving, above)) break;
    slots.put(i, above);
    i = p;
  }
  slots.put(i, moving);
}

// Moves the entry at position i (0 <= i < n) of the heap's n entries down to its place.
template <class Slots>
void siftDown(const Slots& slots, int n, int i) {
  const auto moving = slots.get(i);
  for (;;) {
    const int l = 2 * i + 1;
    if (l >= n) break;
    int best = slots.less(slots.get(l), moving) ? l : -1;
    if (l + 1 < n && slots.less(slots.get(l + 1), best == -1 ? moving : slots.get(l))) best = l + 1;
    if (best == -1) break;
    slots.put(i, slots.get(best));
    i = best;
  }
  slots.put(i, moving);
}

}  // namespace ranvik::detail
