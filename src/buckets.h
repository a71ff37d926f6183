// Bucket queue of vertices keyed by small integers: O(1) push, removal and top.
#pragma once

#include <vector>

// Each bucket is a circular doubly linked list threaded through next and prev,
// whose head is the extra index n + b, so that a removal needs no bucket number
// and no test for the ends. Within a bucket the vertex pushed last comes first.
// least never exceeds the smallest non-empty bucket: a push lowers it, top()
// raises it past empty buckets, so top() costs O(1) amortised as long as pushes
// move a vertex down by a bounded number of buckets.
struct BucketQueue {
  int n = 0;           // vertices 0 .. n-1
  int capacity = 0;    // most buckets a reset may ask for
  int buckets = 0;     // buckets in use since the last reset
  int least = 0;       // no non-empty bucket below it
  std::vector<int> next;
  std::vector<int> prev;
};

// Room for vertices 0 .. n-1 and up to capacity buckets, allocated once.
void allocBuckets(BucketQueue& q, int n, int capacity);
// Empties the first k buckets (k <= capacity) and makes them the ones in use;
// O(k). Vertices still linked from before must not be touched afterwards.
void resetBuckets(BucketQueue& q, int k);

// v (not in the queue) goes in front of bucket b.
inline void bucketPush(BucketQueue& q, int v, int b) {
  const int h = q.n + b;
  const int first = q.next[h];
  q.next[v] = first;
  q.prev[v] = h;
  q.prev[first] = v;
  q.next[h] = v;
  if (b < q.least) q.least = b;
}

// v (in the queue) leaves it.
inline void bucketRemove(BucketQueue& q, int v) {
  const int p = q.prev[v], x = q.next[v];
  q.next[p] = x;
  q.prev[x] = p;
}

// The front of the smallest non-empty bucket; the queue must not be empty.
inline int bucketTop(BucketQueue& q) {
  while (q.next[q.n + q.least] == q.n + q.least) q.least++;
  return q.next[q.n + q.least];
}

// Whether no vertex is queued (O(buckets in use); for checks and tests).
bool bucketsEmpty(const BucketQueue& q);
