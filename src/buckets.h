// Bucket queue of vertices keyed by small integers: O(1) push, removal and top.
#pragma once

#include <vector>

// Each bucket is a circular doubly linked list threaded through the links,
// whose head is the extra index n + b, so that a removal needs no bucket number
// and no test for the ends. A vertex's two links share one record, so that a
// move touches one cache line per vertex it relinks. Within a bucket the vertex pushed last comes first.
// least never exceeds the smallest non-empty bucket: a push lowers it, top()
// raises it past empty buckets, so top() costs O(1) amortised as long as pushes
// move a vertex down by a bounded number of buckets.
struct BucketQueue {
  int n = 0;           // vertices 0 .. n-1
  int capacity = 0;    // most buckets a reset may ask for
  int buckets = 0;     // buckets in use since the last reset
  int least = 0;       // no non-empty bucket below it
  struct Link {
    int next;
    int prev;
  };
  std::vector<Link> link;
};

// Room for vertices 0 .. n-1 and up to capacity buckets, allocated once.
void allocBuckets(BucketQueue& q, int n, int capacity);
// Empties the first k buckets (k <= capacity) and makes them the ones in use;
// O(k). Vertices still linked from before must not be touched afterwards.
void resetBuckets(BucketQueue& q, int k);

// v (not in the queue) goes in front of bucket b.
inline void bucketPush(BucketQueue& q, int v, int b) {
  BucketQueue::Link* l = q.link.data();
  const int h = q.n + b;
  const int first = l[h].next;
  l[v].next = first;
  l[v].prev = h;
  l[first].prev = v;
  l[h].next = v;
  if (b < q.least) q.least = b;
}

// v (in the queue) leaves it.
inline void bucketRemove(BucketQueue& q, int v) {
  BucketQueue::Link* l = q.link.data();
  const int p = l[v].prev, x = l[v].next;
  l[p].next = x;
  l[x].prev = p;
}

// The front of the smallest non-empty bucket; the queue must not be empty.
inline int bucketTop(BucketQueue& q) {
  while (q.link[q.n + q.least].next == q.n + q.least) q.least++;
  return q.link[q.n + q.least].next;
}

// Whether no vertex is queued (O(buckets in use); for checks and tests).
bool bucketsEmpty(const BucketQueue& q);
