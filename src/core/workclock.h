// The clock by which one search shares its time among its engines: processor
// time, or under a run budget the work its engines have counted.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/clock.h"

namespace ranvik::detail {

// A deadline on the clock that never comes.
constexpr int64_t kNoEnd = INT64_MAX;

// By default now() reads the calling thread's processor clock in microseconds.
// While counting, now() is the work the engines have charged, in nominal
// microseconds (each engine converts its own operations at a rate measured on
// the shared graphs), so that the shares, slices and deadlines of a budgeted run
// are the same whatever the load and the number of threads. Charges cost an
// addition either way.
class WorkClock {
 public:
  void setCounting(bool on) { counting_ = on; }
  bool counting() const { return counting_; }
  int64_t now() const { return counting_ ? nanos_ / 1000 : processorClock(); }
  // Work done, in nominal nanoseconds.
  void charge(int64_t nanos) { nanos_ += nanos; }
  int64_t charged() const { return nanos_; }
  // The stop flag of the solve this clock's search belongs to (a signal, a
  // cancel): non-zero ends every engine's turn at its next test.
  void setStop(const std::atomic<int>* stop) { stop_ = stop; }
  bool stopRequested() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed) != 0; }
  const std::atomic<int>* stopPointer() const { return stop_; }

 private:
  bool counting_ = false;
  int64_t nanos_ = 0;
  const std::atomic<int>* stop_ = nullptr;
};

// Whether the solve of clock's search is to stop (never without a clock).
inline bool stopRequested(const WorkClock* clock) { return clock != nullptr && clock->stopRequested(); }

// The reading of clock, or of the processor clock when there is none (an engine
// used on its own, as in the tests).
inline int64_t clockNow(const WorkClock* clock) { return clock != nullptr ? clock->now() : processorClock(); }

}  // namespace ranvik::detail
