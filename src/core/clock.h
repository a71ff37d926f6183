// The clocks: processor time of a thread or of the process, and wall time.
#pragma once

#include <cstdint>

namespace ranvik::detail {

// Processor time of the calling thread in ticks of one microsecond: each search
// thread is held to its own time limit.
int64_t processorClock();
// The same in nanoseconds, for sums of many short intervals.
int64_t processorClockNanoseconds();
// Processor time of the whole process (all threads) in microseconds.
int64_t processCpuClock();
// A monotonic wall clock in microseconds.
int64_t wallClock();

}  // namespace ranvik::detail
