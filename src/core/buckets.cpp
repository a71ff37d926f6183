// Bucket queue of vertices keyed by small integers: O(1) push, removal and top.
#include "core/buckets.h"

#include "core/utils.h"

namespace ranvik::detail {

void allocBuckets(BucketQueue& q, int n, int capacity) {
  RV_ASSERT(n >= 0 && capacity >= 1);
  q.ownLinks.assign(2 * (static_cast<size_t>(n) + static_cast<size_t>(capacity)), 0);
  allocBucketsOn(q, n, capacity, q.ownLinks.data(), 2);
}

void allocBucketsOn(BucketQueue& q, int n, int capacity, int* table, int stride) {
  RV_ASSERT(n >= 0 && capacity >= 1 && stride >= 2);
  // Gives back the memory of an earlier own table, but not when allocBuckets has just passed that
  // very table in.
  if (table != q.ownLinks.data()) std::vector<int>().swap(q.ownLinks);
  q.n = n;
  q.capacity = capacity;
  q.link = table;
  q.stride = stride;
  resetBuckets(q, capacity);
}

void resetBuckets(BucketQueue& q, int k) {
  RV_ASSERT(k >= 1 && k <= q.capacity);
  // An empty bucket is a head linked to itself; with n = 5, bucket 2's head is index 7. Vertex
  // links are left as they are, since a push writes both.
  for (int b = 0; b < k; b++) q.next(q.n + b) = q.prev(q.n + b) = q.n + b;
  q.buckets = k;
  // One past the last bucket, so the first push always lowers it.
  q.least = k;
}

bool bucketsEmpty(const BucketQueue& q) {
  for (int b = 0; b < q.buckets; b++)
    if (q.next(q.n + b) != q.n + b) return false;
  return true;
}

}  // namespace ranvik::detail
