// Reading a graph in the text format: header "p <word> n m", then pairs u v.
#include "io/lire.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "io/messages.h"
#include "io/textscan.h"
#include "core/utils.h"

namespace {

using textscan::fail;
using textscan::kMaxVertices;
using textscan::Number;
using textscan::shownNumber;
using textscan::toInt;

class Tokens {
 public:
  Tokens(const char* begin, const char* end) : p_(begin), end_(end) {}

  // Next token, skipping blanks and comment lines; false at the end.
  bool next(const char*& tb, const char*& te) {
    for (;;) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n' || *p_ == '\f' || *p_ == '\v')) {
        if (*p_ == '\n') {
          line_++;
          atLineStart_ = true;
        }
        p_++;
      }
      if (p_ >= end_) return false;
      if (atLineStart_ && *p_ == 'c') {
        while (p_ < end_ && *p_ != '\n') p_++;
        continue;
      }
      atLineStart_ = false;
      tb = p_;
      while (p_ < end_ && !(*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n' || *p_ == '\f' || *p_ == '\v'))
        p_++;
      te = p_;
      tokenLine_ = line_;
      return true;
    }
  }
  long line() const { return tokenLine_; }

 private:
  const char* p_;
  const char* end_;
  long line_ = 1;
  long tokenLine_ = 1;
  bool atLineStart_ = true;
};

Graph parse(const char* begin, const char* end, const std::string& source, bool withSets, int maxMemory) {
  Tokens tok(begin, end);
  const char *tb, *te;
  for (int k = 0; k < 2; k++)
    if (!tok.next(tb, te)) fail(source, tok.line(), "missing header (expected: p tdp <n> <m>)");
  long long n = 0, m = 0;
  // Reads a header count; its admitted range is 0 .. INT_MAX.
  auto headerCount = [&](const char* what, long long& out) {
    if (!tok.next(tb, te)) fail(source, tok.line(), std::string("missing ") + what + " in the header");
    const Number r = toInt(tb, te, out);
    if (r == Number::notInteger)
      fail(source, tok.line(),
           std::string(what) + " " + quotedWord(std::string_view(tb, te - tb)) + " is not an integer");
    if (r == Number::outOfRange || out < 0)
      fail(source, tok.line(),
           std::string(what) + " " + shownNumber(r, out, tb, te) + " out of range 0.." + std::to_string(INT_MAX));
  };
  headerCount("vertex count", n);
  // The search keeps about 200 bytes of tables per vertex.
  if (n > kMaxVertices)
    fail(source, tok.line(),
         "vertex count " + std::to_string(n) + " too large (at most " + std::to_string(kMaxVertices) + ")");
  headerCount("edge count", m);

  const int N = static_cast<int>(n);
  std::vector<int> heads(static_cast<size_t>(N), -1);
  std::vector<int> count(static_cast<size_t>(N), 0);
  LNodePool pool;
  // The header's m is only a hint: never reserve more cells than the text can hold
  // (a pair takes at least four characters and gives two cells).
  pool.cells.reserve(static_cast<size_t>(std::min<long long>(2 * m, (end - begin) / 2 + 2)));
  auto vertex = [&](long long& out) -> bool {
    if (!tok.next(tb, te)) return false;
    const Number r = toInt(tb, te, out);
    if (r == Number::notInteger)
      fail(source, tok.line(), quotedWord(std::string_view(tb, te - tb)) + " is not a vertex number");
    if (r == Number::outOfRange || out < 1 || out > n)
      fail(source, tok.line(), "vertex " + shownNumber(r, out, tb, te) + " out of range 1.." + std::to_string(n));
    return true;
  };
  for (;;) {
    long long u = 0, v = 0;
    if (!vertex(u)) break;
    long lineU = tok.line();
    if (!vertex(v)) fail(source, lineU, "edge with a single vertex at the end of the input");
    int a = static_cast<int>(u - 1), b = static_cast<int>(v - 1);
    heads[b] = newLNode(pool, a, heads[b], 1);
    heads[a] = newLNode(pool, b, heads[a], 1);
    RV_ASSERT(count[a] < INT_MAX - 1 && count[b] < INT_MAX - 1, "lireGraphe", "src/io/lire", "degree overflow");
    count[a]++;
    count[b]++;
  }
  return newGraph(N, static_cast<int>(m), heads, pool, count, withSets, maxMemory);
}

}  // namespace

Graph lireGrapheFromString(const std::string& text, const std::string& source, bool withSets, int maxMemory) {
  return parse(text.data(), text.data() + text.size(), source, withSets, maxMemory);
}

Graph lireGraphe(std::FILE* stream, const std::string& source, bool withSets, int maxMemory) {
  std::string text;
  char buf[1 << 16];
  size_t got;
  for (;;) {
    while ((got = std::fread(buf, 1, sizeof buf, stream)) > 0) text.append(buf, got);
    if (!std::ferror(stream)) break;
    // A read cut short by a signal (the stop signal while the graph is still
    // arriving) lost nothing: it is made again.
    if (errno != EINTR) throw InputError(printable(source) + ": read error");
    std::clearerr(stream);
  }
  return lireGrapheFromString(text, source, withSets, maxMemory);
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
