// Bucket queue of vertices keyed by small integers: O(1) push, removal and top.
#pragma once

#include <cstddef>
#include <vector>

namespace ranvik::detail {

// Each bucket is a circular doubly linked list threaded through the links,
// whose head is the extra index n + b, so that a removal needs no bucket number
// and no test for the ends. Index i's two links are the entries stride * i
// (next) and stride * i + 1 (prev) of the link table, which is either the
// queue's own or lies inside a caller's per-vertex records, so that a move
// touches only the cache line of the record it relinks. Within a bucket the
// vertex pushed last comes first. least never exceeds the smallest non-empty
// bucket: a push lowers it, top() raises it past empty buckets, so top() costs
// O(1) amortised as long as pushes move a vertex down by a bounded number of
// buckets.
struct BucketQueue {
  int n = 0;           // vertices 0 .. n-1
  int capacity = 0;    // most buckets a reset may ask for
  int buckets = 0;     // buckets in use since the last reset
  int least = 0;       // no non-empty bucket below it
  int* link = nullptr;  // the link table: (n + capacity) * stride entries
  std::ptrdiff_t stride = 2;
  std::vector<int> ownLinks;  // the table when the queue has its own

  int& next(int i) { return link[stride * i]; }
  int& prev(int i) { return link[stride * i + 1]; }
  int next(int i) const { return link[stride * i]; }
};

// Room for vertices 0 .. n-1 and up to capacity buckets, allocated once.
void allocBuckets(BucketQueue& q, int n, int capacity);
// Same on the caller's table: index i's links at table[stride * i] and the
// entry after it, for i < n + capacity (stride >= 2).
void allocBucketsOn(BucketQueue& q, int n, int capacity, int* table, int stride);
// Empties the first k buckets (k <= capacity) and makes them the ones in use;
// O(k). Vertices still linked from before must not be touched afterwards.
void resetBuckets(BucketQueue& q, int k);

// v (not in the queue) goes in front of bucket b.
inline void bucketPush(BucketQueue& q, int v, int b) {
  const int h = q.n + b;
  const int first = q.next(h);
  q.next(v) = first;
  q.prev(v) = h;
  q.prev(first) = v;
  q.next(h) = v;
  if (b < q.least) q.least = b;
}

// v (in the queue) leaves it.
inline void bucketRemove(BucketQueue& q, int v) {
  const int p = q.prev(v), x = q.next(v);
  q.next(p) = x;
  q.prev(x) = p;
}

// The front of the smallest non-empty bucket; the queue must not be empty.
inline int bucketTop(BucketQueue& q) {
  while (q.next(q.n + q.least) == q.n + q.least) q.least++;
  return q.next(q.n + q.least);
}

// Whether no vertex is queued (O(buckets in use); for checks and tests).
bool bucketsEmpty(const BucketQueue& q);

}  // namespace ranvik::detail
