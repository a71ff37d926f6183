// Elimination orderings and DOT drawings of a tree.
#include "io/treeout.h"

namespace ranvik::detail {

std::vector<int> eliminationOrder(const std::vector<int>& parent) {
  const int n = static_cast<int>(parent.size());
  // Children lists in vertex order, then a postorder on an explicit stack.
  std::vector<int> firstChild(static_cast<size_t>(n), -1), next(static_cast<size_t>(n), -1), roots, out;
  out.reserve(static_cast<size_t>(n));
  for (int v = n - 1; v >= 0; v--) {
    const int p = parent[static_cast<size_t>(v)] - 1;
    if (p < 0) {
      roots.push_back(v);
    } else {
      next[static_cast<size_t>(v)] = firstChild[static_cast<size_t>(p)];
      firstChild[static_cast<size_t>(p)] = v;
    }
  }
  std::vector<int> at(static_cast<size_t>(n), -2), stack;  // at[v]: the child of v being visited, -2 before any
  for (auto r = roots.rbegin(); r != roots.rend(); ++r) {
    stack.push_back(*r);
    while (!stack.empty()) {
      const int v = stack.back();
      int& c = at[static_cast<size_t>(v)];
      c = c == -2 ? firstChild[static_cast<size_t>(v)] : next[static_cast<size_t>(c)];
      if (c >= 0) {
        stack.push_back(c);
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
  return std::fflush(f) == 0;
}

bool writeDot(std::FILE* f, const std::vector<int>& parent, int height) {
  if (std::fprintf(f, "digraph elimination_tree {\n  label=\"height %d\";\n  node [shape=circle];\n", height) < 0)
    return false;
  const int n = static_cast<int>(parent.size());
  for (int v = 0; v < n; v++) {
    const int p = parent[static_cast<size_t>(v)];
    const int ok = p == 0 ? std::fprintf(f, "  %d;\n", v + 1) : std::fprintf(f, "  %d -> %d;\n", p, v + 1);
    if (ok < 0) return false;
  }
  return std::fputs("}\n", f) >= 0 && std::fflush(f) == 0;
}

}  // namespace ranvik::detail
