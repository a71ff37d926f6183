// The tests by which an engine learns that it must end: the stop flag of the
// search it works for, the time limit, and the deadline of the set under way.
#pragma once

#include <cstdint>

#include <atomic>

#include "core/clock.h"

namespace ranvik::detail {

// The deadline of the set an engine works on: due(owner) tells whether it has
// passed; no deadline without due.
struct SetDeadline {
  bool (*due)(void* owner) = nullptr;
  void* owner = nullptr;
};

// A view of the search's stop state, built by the engine's caller: the engine
// reads and raises the search's own flag, so a stop seen by one engine ends the
// whole search. The view holds no state of its own and is cheap to copy.
class StopTest {
 public:
  // flag: the search's stop flag; startTime: the processor clock at the start of
  // the search; bestHeight: the height of the search's best tree, above n while
  // it has none.
  // timeLimit: seconds of processor time, to the microsecond.
  // signal: the stop flag of the whole solve (a signal, a cancel), or null.
  StopTest(int& flag, int64_t startTime, double timeLimit, const int& bestHeight, int n,
           SetDeadline deadline = SetDeadline(), const std::atomic<int>* signal = nullptr)
      : flag_(&flag), bestHeight_(&bestHeight), signal_(signal), startTime_(startTime),
        limitMicros_(limitMicros(timeLimit)), n_(n), deadline_(deadline) {}

  // The stop flag, raised here when the solve is to stop.
  bool stopped() const {
    if (signal_ != nullptr && signal_->load(std::memory_order_relaxed) != 0) *flag_ = 1;
    return *flag_ != 0;
  }
  void stop() const { *flag_ = 1; }
  // Whole seconds of processor time since the start of the search.
  int64_t elapsedSeconds() const { return (processorClock() - startTime_) / 1000000; }
  // Whether the processor time has reached the time limit (for a whole limit the
  // same as elapsedSeconds() >= limit).
  bool pastTimeLimit() const { return processorClock() - startTime_ >= limitMicros_; }
  // Raises the stop flag when the time limit is reached.
  void timeTest() const {
    if (pastTimeLimit()) stop();
  }
  // Whether the search has recorded a tree: past the time limit, a run still
  // under way is then not finished, since its tree would come too late to be kept.
  bool treeExists() const { return *bestHeight_ <= n_; }
  // Whether the set under way has used up its share of the time.
  bool overdue() const { return deadline_.due != nullptr && deadline_.due(deadline_.owner); }

 private:
  int* flag_;
  const int* bestHeight_;
  const std::atomic<int>* signal_;
  int64_t startTime_;
  int64_t limitMicros_;  // the time limit in microseconds
  int n_;
  SetDeadline deadline_;
};

}  // namespace ranvik::detail
