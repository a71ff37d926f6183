// Independent validation of a solution against its graph.
#include "io/check.h"

#include <cstdio>

#include <algorithm>
#include <cstdint>

#include "core/text.h"
#include "core/tree.h"
#include "io/messages.h"

namespace ranvik::detail {

namespace {

CheckResult invalid(std::string why) {
  CheckResult r;
  r.violation = std::move(why);
  return r;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal integer with an optional sign. Values too large for any vertex
// number or height are clamped, which keeps them out of range.
bool parseInteger(std::string_view s, int64_t& value) {
  long long v = 0;
  if (parseDecimal(s.data(), s.data() + s.size(), (int64_t(1) << 40) - 1, v) == Number::notInteger) return false;
  value = v;
  return true;
}

// The cycle reached by following parent links from start, in words, vertices
// numbered from base. Every vertex on the walk must lie outside the forest
// reached from the roots.
std::string describeCycle(const std::vector<int>& parent, int start, int base) {
  const int n = static_cast<int>(parent.size());
  std::vector<char> seen(static_cast<size_t>(n), 0);
  int x = start;
  while (!seen[x]) {
    seen[x] = 1;
    x = parent[x];
  }
  int length = 0;
  int y = x;
  do {
    length++;
    y = parent[y];
  } while (y != x);

  const int shown = 8;
  std::string s = "cycle in the parent links: " + std::to_string(x + base);
  y = parent[x];
  for (int k = 1; k <= std::min(length, shown); k++) {
    s += " -> " + std::to_string(y + base);
    y = parent[y];
  }
  if (length > shown) s += " -> ... (" + std::to_string(length) + " vertices)";
  return s;
}

}  // namespace

CheckResult checkForest(const Graph& g, const std::vector<int>& parent, int base) {
  const int n = g.n;
  if (static_cast<int>(parent.size()) != n)
    return invalid("the parent table has " + std::to_string(parent.size()) + " entries for " + std::to_string(n) +
                   " vertices");
  for (int v = 0; v < n; v++)
    if (parent[v] < -1 || parent[v] >= n)
      return invalid("parent " + std::to_string(int64_t(parent[v]) + base) + " of vertex " +
                     std::to_string(v + base) + " out of range " + std::to_string(base - 1) + ".." +
                     std::to_string(int64_t(n) - 1 + base));

  // Children in compressed rows: the children of v are kids[first[v] .. first[v+1]).
  std::vector<int> first, kids;
  forestChildren(parent, 0, first, kids);

  // Iterative depth-first walk from every root. enter[v] is the preorder number
  // of v and leave[v] the largest preorder number in its subtree, so a is an
  // ancestor of b (or b itself) exactly when enter[a] <= enter[b] <= leave[a].
  std::vector<int> enter(static_cast<size_t>(n), -1), leave(static_cast<size_t>(n), -1);
  std::vector<int> depth(static_cast<size_t>(n), 0), nextKid(static_cast<size_t>(n), 0);
  std::vector<int> stack;
  stack.reserve(static_cast<size_t>(n));
  int timer = 0, height = 0;
  for (int root = 0; root < n; root++) {
    if (parent[root] != -1) continue;
    enter[root] = timer++;
    depth[root] = 1;
    nextKid[root] = first[root];
    stack.push_back(root);
    while (!stack.empty()) {
      int v = stack.back();
      if (nextKid[v] < first[v + 1]) {
        int c = kids[nextKid[v]++];
        enter[c] = timer++;
        depth[c] = depth[v] + 1;
        nextKid[c] = first[c];
        stack.push_back(c);
      } else {
        leave[v] = timer - 1;
        height = std::max(height, depth[v]);
        stack.pop_back();
      }
    }
  }
  if (timer < n) {
    // The vertices not reached from a root hang on cycles of parent links.
    for (int v = 0; v < n; v++)
      if (enter[v] == -1) return invalid(describeCycle(parent, v, base));
  }

  auto related = [&](int a, int b) {
    return (enter[a] <= enter[b] && enter[b] <= leave[a]) || (enter[b] <= enter[a] && enter[a] <= leave[b]);
  };
  for (int u = 0; u < n; u++) {
    int worst = -1;  // the smallest bad neighbour above u, so the report is the first edge in order
    for (const int* p = g.neighbors[u]; *p != -1; p++) {
      int v = *p;
      if (v > u && (worst == -1 || v < worst) && !related(u, v)) worst = v;
    }
    if (worst != -1)
      return invalid("edge " + std::to_string(u + base) + "-" + std::to_string(worst + base) +
                     ": neither end is an ancestor of the other");
  }

  CheckResult r;
  r.valid = true;
  r.height = height;
  return r;
}

CheckResult checkSolutionText(const Graph& g, std::string_view text) {
  const int n = g.n;
  const int64_t expected = int64_t(n) + 1;
  // Blank lines at the very end are tolerated; a blank line before a value is not.
  size_t contentEnd = text.size();
  while (contentEnd > 0 && (isBlank(text[contentEnd - 1]) || text[contentEnd - 1] == '\n')) contentEnd--;

  std::vector<int> parent(static_cast<size_t>(n), -1);
  int64_t claimed = 0;
  int64_t lineNo = 0;
  size_t pos = 0;
  while (pos < contentEnd) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    lineNo++;
    if (lineNo > expected)
      return invalid("too many lines: expected " + std::to_string(expected) +
                     " (the height, then one parent per vertex), found more");
    auto what = [&] { return lineNo == 1 ? std::string("the height") : "the parent of vertex " + std::to_string(lineNo - 1); };
    int64_t value = 0;
    if (line.empty())
      return invalid("line " + std::to_string(lineNo) + ": empty line, expected " + what());
    if (!parseInteger(line, value))
      return invalid("line " + std::to_string(lineNo) + ": " + quotedWord(line) + " is not an integer (" + what() +
                     ")");
    if (lineNo == 1) {
      claimed = value;
    } else {
      if (value < 0 || value > n)
        return invalid("line " + std::to_string(lineNo) + ": parent " + std::to_string(value) + " of vertex " +
                       std::to_string(lineNo - 1) + " out of range 0.." + std::to_string(n));
      parent[static_cast<size_t>(lineNo - 2)] = static_cast<int>(value) - 1;
    }
  }
  if (lineNo < expected)
    return invalid("too few lines: expected " + std::to_string(expected) +
                   " (the height, then one parent per vertex), found " + std::to_string(lineNo));

  CheckResult r = checkForest(g, parent);
  if (r.valid && claimed != r.height) {
    r.valid = false;
    r.violation = "claimed height " + std::to_string(claimed) + " differs from the tree's height " +
                  std::to_string(r.height);
  }
  if (r.valid) r.parent.swap(parent);
  return r;
}

bool readSolutionFile(const std::string& path, std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const bool ok = appendStream(f, text);
  std::fclose(f);
  return ok;
}

}  // namespace ranvik::detail
