// Independent validation of a solution against its graph.
//
// A solution is text: the claimed height on the first line, then one line per
// vertex 1..n holding the 1-based number of its parent, or 0 for a root. It is
// valid when the parent links form a forest on all n vertices, the two ends of
// every edge are in an ancestor-descendant relation, and the claimed height is
// the number of vertices on the longest root-to-leaf path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/graph.h"

namespace ranvik::detail {

struct CheckResult {
  bool valid = false;
  int height = 0;         // the tree's height, when the parent links form a forest
  std::string violation;  // the first violation in words; empty when valid
  std::vector<int> parent;  // after a valid solution text: its parents (0-based, -1 for a root)
};

// Checks a parent table (0-based parents, -1 for a root) against the graph:
// forest, edge relation, height. Linear time and memory, no recursion. The
// messages number the vertices from base: 1 as the solution files do, 0 for
// callers that number them from 0.
CheckResult checkForest(const Graph& g, const std::vector<int>& parent, int base = 1);

// Reads the whole of a solution file into text; false with errno set when it
// cannot be opened or read.
bool readSolutionFile(const std::string& path, std::string& text);

// Parses the solution text, then checks it as checkForest does and compares the
// claimed height with the tree's.
CheckResult checkSolutionText(const Graph& g, std::string_view text);

}  // namespace ranvik::detail
