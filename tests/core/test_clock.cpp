// Limits in decimal seconds read as microseconds of the clocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/clock.h"

using namespace ranvik::detail;

namespace {

// Whole seconds are exact (a whole limit tests as whole elapsed seconds did),
// fractions round to the microsecond, and the limits no clock reaches stay
// far from overflow when added to a reading.
TEST(LimitMicros, SecondsToMicroseconds) {
  struct Case {
    double seconds;
    int64_t micros;
  };
  const Case cases[] = {{0, 0},          {1, 1000000},        {30, 30000000},      {2147483647, 2147483647000000LL},
                        {0.5, 500000},   {2.25, 2250000},     {1e-6, 1},           {0.1234564, 123456},
                        {0.0000004, 0},  {-1, -1000000},      {-0.5, -500000},     {0.1, 100000}};
  for (const Case& c : cases) EXPECT_EQ(limitMicros(c.seconds), c.micros) << c.seconds;
  const double inf = std::numeric_limits<double>::infinity();
  for (double far : {1e12, 1e300, inf}) {
    EXPECT_GE(limitMicros(far), int64_t{1} << 56) << far;
    EXPECT_GT(wallClock() + limitMicros(far), wallClock());
  }
  EXPECT_LE(limitMicros(-inf), -(int64_t{1} << 56));
  EXPECT_EQ(limitMicros(std::nan("")), 0);
}

// For whole limits the microsecond test is the whole-second one.
TEST(LimitMicros, WholeLimitsTestAsWholeSeconds) {
  for (int64_t elapsed : {0LL, 999999LL, 1000000LL, 1999999LL, 2000000LL, 29999999LL, 30000000LL})
    for (int limit : {-1, 0, 1, 2, 30})
      EXPECT_EQ(elapsed >= limitMicros(limit), elapsed / 1000000 >= limit) << elapsed << " " << limit;
}

}  // namespace
