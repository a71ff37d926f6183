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
// A limit of the given seconds in ticks of the clocks above, rounded to the
// nearest microsecond (exact for whole seconds, so that a whole limit reads as
// "whole seconds elapsed >= limit" did); limits beyond about 3000 years, and
// infinity, give a reading no clock reaches, NaN gives 0.
int64_t limitMicros(double seconds);

}  // namespace ranvik::detail
