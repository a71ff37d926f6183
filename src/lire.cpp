// Reading a graph in the text format: header "p <word> n m", then pairs u v.
#include "lire.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "utils.h"

namespace {

constexpr long long kMaxVertices = 50000000;

// Splits the text into words without copying: the pointers handed out lead into the caller's text,
// which must outlive them.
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
      // Leading blanks leave atLineStart_ set, so an indented 'c' starts a comment as well, while
      // in "1 2 c" it is an ordinary word. The '\n' is left for the loop above, which counts the
      // line.
      if (atLineStart_ && *p_ == 'c') {
        while (p_ < end_ && *p_ != '\n') p_++;
        continue;
      }
      atLineStart_ = false;
      tb = p_;
      while (p_ < end_ && !(*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n' || *p_ == '\f' || *p_ == '\v'))
        p_++;
      te = p_;
      // Kept apart from line_, so that after a failed next(), which may have passed empty lines,
      // line() still names the last word's line.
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

// Takes the whole word or nothing: out is written only on success.
bool toInt(const char* b, const char* e, long long& out) {
  const char* p = b;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) {
    neg = *p == '-';
    p++;
  }
  if (p >= e) return false;
  long long v = 0;
  for (; p < e; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    // Checked after each digit, so v is at most 2^40 before the next one and v * 10 + 9 cannot
    // overflow.
    if (v > (1LL << 40)) return false;
  }
  out = neg ? -v : v;
  return true;
}

[[noreturn]] void fail(const std::string& source, long line, const std::string& what) {
  throw InputError(source + ":" + std::to_string(line) + ": " + what);
}

Graph parse(const char* begin, const char* end, const std::string& source, bool withSets, int maxMemory) {
  Tokens tok(begin, end);
  const char *tb, *te;
  // The first two words are passed over whatever they say; only their absence is an error.
  for (int k = 0; k < 2; k++)
    if (!tok.next(tb, te)) fail(source, tok.line(), "missing header (expected: p tdp <n> <m>)");
  long long n = 0, m = 0;
  if (!tok.next(tb, te)) fail(source, tok.line(), "missing vertex count in the header");
  if (!toInt(tb, te, n)) fail(source, tok.line(), "vertex count '" + std::string(tb, te) + "' is not an integer");
  if (n < 0) fail(source, tok.line(), "vertex count " + std::to_string(n) + " out of range");
  // The search keeps about 200 bytes of tables per vertex.
  if (n > kMaxVertices)
    fail(source, tok.line(),
         "vertex count " + std::to_string(n) + " too large (at most " + std::to_string(kMaxVertices) + ")");
  if (!tok.next(tb, te)) fail(source, tok.line(), "missing edge count in the header");
  if (!toInt(tb, te, m)) fail(source, tok.line(), "edge count '" + std::string(tb, te) + "' is not an integer");
  // m is narrowed to int when the graph is made, hence the INT_MAX limit.
  if (m < 0 || m > INT_MAX) fail(source, tok.line(), "edge count " + std::to_string(m) + " out of range");

  const int N = static_cast<int>(n);
  std::vector<int> heads(static_cast<size_t>(N), -1);
  std::vector<int> count(static_cast<size_t>(N), 0);
  LNodePool pool;
  // The header's m is only a hint: never reserve more cells than the text can hold
  // (a pair takes at least four characters and gives two cells).
  pool.cells.reserve(static_cast<size_t>(std::min<long long>(2 * m, (end - begin) / 2 + 2)));
  // False means the input is over; a bad word or a number outside 1..n throws instead. The input
  // may therefore end before u, but not between u and v.
  auto vertex = [&](long long& out) -> bool {
    if (!tok.next(tb, te)) return false;
    if (!toInt(tb, te, out)) fail(source, tok.line(), "'" + std::string(tb, te) + "' is not a vertex number");
    if (out < 1 || out > n)
      fail(source, tok.line(), "vertex " + std::to_string(out) + " out of range 1.." + std::to_string(n));
    return true;
  };
  for (;;) {
    long long u, v;
    if (!vertex(u)) break;
    long lineU = tok.line();
    if (!vertex(v)) fail(source, lineU, "edge with a single vertex at the end of the input");
    int a = static_cast<int>(u - 1), b = static_cast<int>(v - 1);
    // Each pair is entered from both ends: "1 3" gives a = 0 and b = 2, so 0 goes to the list of 2
    // and 2 to the list of 0. Repeated pairs and loops are not filtered here.
    heads[b] = newLNode(pool, a, heads[b], 1);
    heads[a] = newLNode(pool, b, heads[a], 1);
    // For a loop a and b are the same vertex and its count rises by two; a count of INT_MAX - 2
    // still has room for both.
    RV_ASSERT(count[a] < INT_MAX - 1 && count[b] < INT_MAX - 1, "lireGraphe", "src/lire", "degree overflow");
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
  while ((got = std::fread(buf, 1, sizeof buf, stream)) > 0) text.append(buf, got);
  // fread returns 0 at the end and on an error alike; without this test a broken read would pass
  // for a shorter graph.
  if (std::ferror(stream)) throw InputError(source + ": read error");
  return lireGrapheFromString(text, source, withSets, maxMemory);
}
