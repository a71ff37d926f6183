// Bucket queue of vertices keyed by small integers: O(1) push, removal and top.
#include "buckets.h"

#include "utils.h"

void allocBuckets(BucketQueue& q, int n, int capacity) {
  RV_ASSERT(n >= 0 && capacity >= 1, "allocBuckets", "src/buckets", "n >= 0 && capacity >= 1");
  q.n = n;
  q.capacity = capacity;
  // Vertex links and bucket heads share one array: with n = 5 and capacity = 3, entries 0 to 4 are
  // vertices and 5 to 7 are heads.
  const size_t size = static_cast<size_t>(n) + static_cast<size_t>(capacity);
  q.link.assign(size, BucketQueue::Link{0, 0});
  resetBuckets(q, capacity);
}

void resetBuckets(BucketQueue& q, int k) {
  RV_ASSERT(k >= 1 && k <= q.capacity, "resetBuckets", "src/buckets", "1 <= k <= capacity");
  // A head linked to itself marks an empty bucket.
  for (int b = 0; b < k; b++) q.link[q.n + b] = BucketQueue::Link{q.n + b, q.n + b};
  q.buckets = k;
  // One past the last bucket, so the first push lowers it.
  q.least = k;
}

bool bucketsEmpty(const BucketQueue& q) {
  for (int b = 0; b < q.buckets; b++)
    if (q.link[q.n + b].next != q.n + b) return false;
  return true;
}
