// The program's stop signal.
#include "io/stopsignal.h"

#include <csignal>
#include <cstring>

namespace ranvik::detail {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler writes the stop flag");

void term(int) { stopSignal.store(1, std::memory_order_relaxed); }

// The handler restarts the system calls it interrupts: a signal while the graph
// is still arriving, while a FIFO is being opened or while the tree is being
// written must not turn into a read, open or write error.
void installStopHandler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sa_handler = term;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace ranvik::detail
