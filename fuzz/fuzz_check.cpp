// Fuzz target: the solution checker's reader on any text, against a fixed graph
// and against a graph read from the input; a solution it accepts is confirmed by
// a plain re-reading and a direct walk up the parent links.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "io/check.h"
#include "fuzz_common.h"
#include "io/lire.h"

using namespace ranvik::detail;

namespace {

// Path 1-2-3-4-5 with the chord 2-5, a self-loop on 3, a repeated edge, and an
// isolated vertex 6.
const char* const kFixedGraph = "p tdp 6 7\n1 2\n2 3\n3 4\n4 5\n2 5\n3 3\n1 2\n";

// Confirms an accepted solution the slow way: one integer per line, the parent
// links reach a root from every vertex, every edge joins ancestor and
// descendant, and the claimed height is the longest path.
void confirm(const Graph& g, std::string_view text, int height) {
  std::istringstream in{std::string(text)};
  long long claimed;
  if (!(in >> claimed)) fuzzing::failure("accepted solution has no height");
  std::vector<int> parent(static_cast<size_t>(g.n));
  for (int v = 0; v < g.n; v++) {
    long long p;
    if (!(in >> p) || p < 0 || p > g.n) fuzzing::failure("accepted solution has a bad parent line");
    parent[v] = static_cast<int>(p) - 1;
  }
  std::string rest;
  if (in >> rest) fuzzing::failure("accepted solution has extra values");
  if (claimed != height) fuzzing::failure("accepted height differs from the claimed one");
  auto isAncestor = [&](int a, int b) {  // a on the path from b to its root, b included
    for (int x = b, steps = 0; x >= 0 && steps <= g.n; x = parent[x], steps++)
      if (x == a) return true;
    return false;
  };
  int longest = 0;
  for (int v = 0; v < g.n; v++) {
    int depth = 0;
    for (int x = v; x >= 0; x = parent[x])
      if (++depth > g.n) fuzzing::failure("accepted solution has a cycle");
    longest = std::max(longest, depth);
    for (int i = 0; i < g.degree[v]; i++) {
      const int u = g.neighbors[v][i];
      if (!isAncestor(u, v) && !isAncestor(v, u)) fuzzing::failure("accepted solution breaks an edge");
    }
  }
  if (longest != height) fuzzing::failure("accepted height is not the longest path");
}

void checkAgainst(const Graph& g, std::string_view text) {
  CheckResult r = checkSolutionText(g, text);
  if (r.valid) {
    if (!r.violation.empty()) fuzzing::failure("valid result with a violation");
    confirm(g, text, r.height);
  } else if (r.violation.empty()) {
    fuzzing::failure("invalid result without a violation");
  }
}

}  // namespace

// The input is a solution for the fixed graph; when it holds a NUL byte, the part
// before it is also read as a graph and the part after it checked against that.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Graph fixed = lireGrapheFromString(kFixedGraph, "fixed", false, 0);
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  checkAgainst(fixed, all);

  const size_t cut = all.find('\0');
  if (cut == std::string_view::npos) return 0;
  const std::string graphText(all.substr(0, cut));
  if (fuzzing::declaredVertexCount(graphText) > 2000) return 0;
  try {
    Graph g = lireGrapheFromString(graphText, "fuzz", false, 0);
    checkAgainst(g, all.substr(cut + 1));
  } catch (const InputError&) {
  }
  return 0;
}
