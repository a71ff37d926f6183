// What the program writes of a run once it is over.
#include "cli/summary.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "io/messages.h"

namespace ranvik::detail {

bool printSummary(std::FILE* out, const std::string& lastName, const Graph& g, const RunReport& r) {
  return std::fprintf(out,
                      "%s %d %d   runs=%d/%d   calls=%d+%d+%d   h=%d    %.2fs + %.2fs   hdec=%d  mode=%d  lb=%d\n",
                      lastName.c_str(), g.n, g.m, r.counts.successfulRuns, r.counts.runsMade, r.nbCallsDecompose,
                      r.nbCallsDecomposeComponents, r.nbCallsEject, r.height, r.counts.decompositionTicks / 1000000.0,
                      r.counts.improvementTicks / 1000000.0, r.counts.hdec, r.evalMode, r.counts.lowerBound) >= 0;
}

bool writeSolution(std::FILE* f, int n, int height, const std::vector<int>& parent) {
  // The bytes below go straight to the descriptor, so whatever stdio still buffers for f must
  // leave first to keep the order.
  if (std::fflush(f) != 0) return false;
  const int fd = ::fileno(f);
  char buf[1 << 16];
  size_t used = 0;
  auto flush = [&]() {
    size_t done = 0;
    // A write may take fewer bytes than asked; the loop resumes at the first byte not yet written.
    while (done < used) {
      const ssize_t w = ::write(fd, buf + done, used - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      // A write of 0 bytes sets no errno, so one is supplied for the caller's message.
      if (w == 0) {
        errno = EIO;
        return false;
      }
      done += static_cast<size_t>(w);
    }
    used = 0;
    return true;
  };
  auto put = [&](int v) {
    // The longest int, -2147483648, takes 11 characters and its newline one more, so with 16 bytes
    // free the conversion cannot run out of room.
    if (sizeof buf - used < 16 && !flush()) return false;
    char* end = std::to_chars(buf + used, buf + sizeof buf - 1, v).ptr;
    *end = '\n';
    used = static_cast<size_t>(end + 1 - buf);
    return true;
  };
  if (!put(height)) return false;
  if (height <= n)
    for (int v = 0; v < n; v++)
      if (!put(parent[v])) return false;
  return flush();
}

ResultWrites writeResults(const Graph& g, const RunReport& r, const ResultOutputs& o) {
  ResultWrites w;
  bool printed = printSummary(o.out, o.lastName, g, r);
  // A successful print may only have filled the stdio buffer, so an error such as a full disk can
  // first show here.
  if (std::fflush(o.out) != 0) printed = false;
  if (!printed) {
    reportWriteError(o.out == stderr ? "standard error" : "standard output", o.err);
    w.summaryFailed = true;
  }
  // A run that ends without a tree (every greedy run failed, or a budget or time
  // limit of 0) says so: its solution holds only the line n + 1.
  if (r.height > g.n && !r.outOfMemory) std::fprintf(o.err, "ranvik: no tree was found\n");
  // Tried even when the summary failed, so a closed standard output does not cost the tree.
  if (o.solution != nullptr && !writeSolution(o.solution, g.n, r.height, r.parent)) {
    reportWriteError(o.solutionName, o.err);
    w.solutionFailed = true;
  }
  return w;
}

}  // namespace ranvik::detail
