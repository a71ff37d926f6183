// Bucket queue: tops, removals and resets against a reference order.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/buckets.h"

using namespace ranvik::detail;

namespace {

// Random pushes, removals and moves to lower buckets, checked after every
// operation against an ordered set of (bucket, minus push time).
TEST(Buckets, TopIsTheLastPushedOfTheLeastBucket) {
  struct Case {
    int n, buckets, steps;
    unsigned seed;
  };
  const Case cases[] = {{1, 1, 50, 1}, {50, 7, 4000, 2}, {300, 64, 20000, 3}, {20, 400, 3000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    BucketQueue q;
    allocBuckets(q, c.n, c.buckets);
    std::mt19937 gen(c.seed);
    for (int round = 0; round < 2; round++) {
      resetBuckets(q, c.buckets);
      ASSERT_TRUE(bucketsEmpty(q));
      std::set<std::pair<int, long>> ref;  // (bucket, -time)
      std::vector<std::pair<int, long>> at(c.n, {-1, 0});
      long clock = 0;
      for (int step = 0; step < c.steps; step++) {
        const int v = static_cast<int>(gen() % c.n);
        if (at[v].first == -1) {
          const int b = static_cast<int>(gen() % c.buckets);
          bucketPush(q, v, b);
          at[v] = {b, -(++clock)};
          ref.insert(at[v]);
        } else if (gen() % 2 == 0 || at[v].first == 0) {
          bucketRemove(q, v);
          ref.erase(at[v]);
          at[v] = {-1, 0};
        } else {
          // A move to a lower bucket, as a count that falls.
          const int b = static_cast<int>(gen() % at[v].first);
          bucketRemove(q, v);
          ref.erase(at[v]);
          bucketPush(q, v, b);
          at[v] = {b, -(++clock)};
          ref.insert(at[v]);
        }
        ASSERT_EQ(bucketsEmpty(q), ref.empty());
        if (ref.empty()) continue;
        const auto [b, t] = *ref.begin();
        const int top = bucketTop(q);
        ASSERT_EQ(at[top], std::make_pair(b, t)) << "step " << step;
      }
    }
  }
}

// A reset to fewer buckets than before forgets the vertices left in the queue.
TEST(Buckets, ResetEmptiesTheBucketsInUse) {
  BucketQueue q;
  allocBuckets(q, 10, 8);
  for (int v = 0; v < 10; v++) bucketPush(q, v, 7 - v % 8);
  resetBuckets(q, 3);
  EXPECT_TRUE(bucketsEmpty(q));
  bucketPush(q, 4, 2);
  bucketPush(q, 9, 2);
  bucketPush(q, 1, 1);
  EXPECT_EQ(bucketTop(q), 1);
  bucketRemove(q, 1);
  EXPECT_EQ(bucketTop(q), 9);
  bucketRemove(q, 9);
  EXPECT_EQ(bucketTop(q), 4);
}

}  // namespace
