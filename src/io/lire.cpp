// Reading a graph in the text format: header "p <word> n m", then pairs u v.
#include "io/lire.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "io/gzip.h"
#include "io/messages.h"
#include "io/rows.h"
#include "io/textscan.h"

namespace ranvik::detail {

namespace {

using textscan::checkVertexCount;
using textscan::fail;
using textscan::headerCount;
using textscan::kMaxVertices;
using textscan::TextScanner;
using textscan::vertexNumber;

// The words of the text, across lines, skipping the comment lines.
class Words {
 public:
  explicit Words(TextScanner& text) : text_(text) {}

  // The next word; false at the end of the text.
  bool next(const char*& tb, const char*& te) {
    for (;;) {
      if (inLine_ && text_.token(tb, te)) {
        wordLine_ = text_.line();
        seen_ = true;
        return true;
      }
      do {
        if (!text_.nextLine()) return false;
        if (!seen_) text_.checkPreamble("header");
      } while (text_.lead() == 'c');
      inLine_ = true;
    }
  }
  // The line of the last word read (1 before any).
  long line() const { return wordLine_; }

 private:
  TextScanner& text_;
  long wordLine_ = 1;
  bool inLine_ = false;
  bool seen_ = false;
};

}  // namespace

Graph lireGrapheFromText(TextScanner& text, bool withSets, int maxMemory) {
  const std::string& source = text.source();
  Words tok(text);
  const char *tb, *te;
  for (int k = 0; k < 2; k++)
    if (!tok.next(tb, te)) fail(source, tok.line(), "missing header (expected: p tdp <n> <m>)");
  // A header count, the next word (none at the end of the text).
  auto count = [&](const char* what) {
    if (!tok.next(tb, te)) tb = te = nullptr;
    return headerCount(tb, te, source, tok.line(), what, "header");
  };
  const long long n = count("vertex count");
  checkVertexCount(source, tok.line(), "vertex count", n);
  const long long m = count("edge count");

  const int N = static_cast<int>(n);
  // The header's m is only a hint for the room reserved.
  rows::EdgePairs pairs(m, text.sizeBound());
  // The next vertex number, 0-based; false at the end of the text.
  auto vertex = [&](int& out) -> bool {
    if (!tok.next(tb, te)) return false;
    out = vertexNumber(tb, te, n, source, tok.line(), "vertex");
    return true;
  };
  for (;;) {
    int u = 0, v = 0;
    if (!vertex(u)) break;
    const long lineU = tok.line();
    if (!vertex(v)) fail(source, lineU, "edge with a single vertex at the end of the input");
    pairs.add(u, v, source, tok.line());
  }
  return pairs.toGraph(N, static_cast<int>(m), withSets, maxMemory);
}

Graph lireGrapheFromString(const std::string& text, const std::string& source, bool withSets, int maxMemory) {
  InputBytes in(std::string_view(text), source);
  TextScanner sc(in);
  sc.rewind();
  return lireGrapheFromText(sc, withSets, maxMemory);
}

Graph lireGraphe(std::FILE* stream, const std::string& source, bool withSets, int maxMemory) {
  InputBytes in(stream, source);
  TextScanner sc(in);
  sc.rewind();
  return lireGrapheFromText(sc, withSets, maxMemory);
}

Graph graphFromEdges(int n, const std::vector<int>& ends, bool withSets, int maxMemory) {
  if (n > kMaxVertices)
    throw InputError("vertex count " + std::to_string(n) + " too large (at most " + std::to_string(kMaxVertices) + ")");
  std::vector<int> heads(static_cast<size_t>(n), -1);
  std::vector<int> count(static_cast<size_t>(n), 0);
  LNodePool pool;
  pool.cells.reserve(ends.size());
  // The cells in the order the reader makes them for the same pairs.
  for (size_t i = 0; i + 1 < ends.size(); i += 2) {
    const int a = ends[i], b = ends[i + 1];
    heads[b] = newLNode(pool, a, heads[b], 1);
    heads[a] = newLNode(pool, b, heads[a], 1);
    if (count[a] >= INT_MAX - 1 || count[b] >= INT_MAX - 1) throw InputError("degree too large");
    count[a]++;
    count[b]++;
  }
  const int64_t m = static_cast<int64_t>(ends.size() / 2);
  if (m > INT_MAX) throw InputError("too many edges (at most 2147483647)");
  return newGraph(n, static_cast<int>(m), heads, pool, count, withSets, maxMemory);
}

}  // namespace ranvik::detail
