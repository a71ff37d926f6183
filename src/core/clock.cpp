// The clocks.
#include "core/clock.h"

#include <ctime>

namespace ranvik::detail {

namespace {

int64_t microseconds(clockid_t clock) {
  struct timespec ts;
  clock_gettime(clock, &ts);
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
int64_t wallClock() { return microseconds(CLOCK_MONOTONIC); }

}  // namespace ranvik::detail
