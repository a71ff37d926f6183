// Elimination orderings and DOT drawings of a tree.
#include "io/treeout.h"

#include "core/tree.h"

namespace ranvik::detail {

// The explicit stack holds the path from the root to the current vertex, so a deep tree cannot
// exhaust the call stack. For parent = {2, 0, 2}, vertex 1 is the root and the order is 0, 2, 1.
std::vector<int> eliminationOrder(const std::vector<int>& parent) {
  const int n = static_cast<int>(parent.size());
  // Children lists in vertex order, then a postorder on an explicit stack.
  std::vector<int> start, kids, out, stack;
  forestChildren(parent, 1, start, kids);
  out.reserve(static_cast<size_t>(n));
  // start has one entry more than there are vertices, and start[v + 1] ends the children of v; it
  // stays unchanged while at advances.
  std::vector<int> at(start.begin(), start.end() - 1);  // at[v]: the next child of v to visit
  for (int root = 0; root < n; root++) {
    if (parent[static_cast<size_t>(root)] > 0) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      const int v = stack.back();
      if (at[static_cast<size_t>(v)] < start[static_cast<size_t>(v) + 1]) {
        stack.push_back(kids[static_cast<size_t>(at[static_cast<size_t>(v)]++)]);
      } else {
        out.push_back(v);
        stack.pop_back();
      }
    }
  }
  return out;
}

bool writeOrder(std::FILE* f, const std::vector<int>& parent) {
  for (int v : eliminationOrder(parent))
    if (std::fprintf(f, "%d\n", v + 1) < 0) return false;
  // Output may still sit in the stream's buffer, so a full disk can show only at the flush.
  return std::fflush(f) == 0;
}

bool writeDot(std::FILE* f, const std::vector<int>& parent, int height) {
  if (std::fprintf(f, "digraph elimination_tree {\n  label=\"height %d\";\n  node [shape=circle];\n", height) < 0)
    return false;
  const int n = static_cast<int>(parent.size());
  for (int v = 0; v < n; v++) {
    const int p = parent[static_cast<size_t>(v)];
    // p is already 1-based, v is not. A root gets a line of its own, so that a vertex without
    // edges is drawn too.
    const int ok = p == 0 ? std::fprintf(f, "  %d;\n", v + 1) : std::fprintf(f, "  %d -> %d;\n", p, v + 1);
    if (ok < 0) return false;
  }
  return std::fputs("}\n", f) >= 0 && std::fflush(f) == 0;
}

}  // namespace ranvik::detail
