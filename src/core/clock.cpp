// The clocks.
#include "core/clock.h"

#include <cmath>
#include <ctime>

namespace ranvik::detail {

namespace {

int64_t microseconds(clockid_t clock) {
  struct timespec ts;
  clock_gettime(clock, &ts);
  // Widened before multiplying, so the product is formed in 64 bits. Part microseconds are cut
  // off: 2 s and 1500999 ns read as 2001500.
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

int64_t processorClock() { return microseconds(CLOCK_THREAD_CPUTIME_ID); }
int64_t processorClockNanoseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
int64_t processCpuClock() { return microseconds(CLOCK_PROCESS_CPUTIME_ID); }
// Setting the system's date does not move this clock, so differences between readings stay
// meaningful.
int64_t wallClock() { return microseconds(CLOCK_MONOTONIC); }

int64_t limitMicros(double seconds) {
  // About 3000 years: far from any clock reading, and from overflow when added to one.
  constexpr double kFar = 1e17;
  // Tested first because NaN fails both comparisons below and would reach llround, which has no
  // defined result for it.
  if (std::isnan(seconds)) return 0;
  const double micros = seconds * 1e6;
  // Clamping comes before the rounding, since infinity or a huge value does not fit the integer
  // result.
  if (micros >= kFar) return static_cast<int64_t>(kFar);
  if (micros <= -kFar) return -static_cast<int64_t>(kFar);
  return static_cast<int64_t>(std::llround(micros));
}

}  // namespace ranvik::detail
