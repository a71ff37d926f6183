// What the program writes of a run once it is over: the summary line, the note
// of a run without a tree, and the solution file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/graph.h"
#include "run/runner.h"

namespace ranvik::detail {

// Where the results of a run go.
struct ResultOutputs {
  std::FILE* out = stdout;        // the summary line
  std::FILE* err = stderr;        // the note of a run without a tree, and the write errors
  std::FILE* solution = nullptr;  // the solution, or null when none is written
  std::string solutionName;       // its name, for the message on a write error
  std::string lastName;           // name at the head of the summary line, printable (see messages.h)
};

// What could not be written; each failure was reported on err.
struct ResultWrites {
  bool summaryFailed = false;
  bool solutionFailed = false;
};

// Prints the summary line of the run r on g: the graph's name and size, the
// runs, the calls, the best height, the processor times, the lowest built
// height, the score mode and the lower bound. False when the write failed.
bool printSummary(std::FILE* out, const std::string& lastName, const Graph& g, const RunReport& r);

// Writes a tree in the solution format (the height, then the parent + 1 of each
// vertex, 0 for a root; the height alone when it is above n) through a buffer of
// fixed size, so that no memory is needed however large the graph: the tree is
// written even when memory ran out. False when a write fails (errno says why).
// Writes cut short by a signal go on.
bool writeSolution(std::FILE* f, int n, int height, const std::vector<int>& parent);

// The results of the run r on g: the summary line on o.out (flushed), then on
// o.err the note that no tree was found when so (after memory ran out the run's
// own message said it), then the solution into o.solution. A failed write is
// reported on o.err.
ResultWrites writeResults(const Graph& g, const RunReport& r, const ResultOutputs& o);

}  // namespace ranvik::detail
