// The program's stop signal: SIGTERM and SIGINT raise a flag, which the program
// hands to its solve as the stop flag. The library itself installs no handler.
#pragma once

#include <atomic>

namespace ranvik::detail {

// The stop flag written by the signal handler; never cleared. A lock-free
// atomic, so the handler may write it. The one mutable object at file scope.
extern std::atomic<int> stopSignal;
void term(int signal);
// Installs term for SIGTERM and SIGINT, restarting the system calls it interrupts.
void installStopHandler();

}  // namespace ranvik::detail
