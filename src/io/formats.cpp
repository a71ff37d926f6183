// The graph file formats: PACE .gr, DIMACS, METIS .graph, Matrix Market .mtx
// and plain edge lists, plain or gzip-compressed, told apart by their content
// or named by the caller.
#include "io/formats.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "core/graph.h"
#include "io/gzip.h"
#include "io/lire.h"
#include "io/rows.h"
#include "io/textscan.h"

namespace ranvik::detail {

namespace {

using rows::EdgePairs;
using rows::Rows;
using textscan::fail;
using textscan::isIntegerText;
using textscan::kBlankLine;
using textscan::kMaxVertices;
using textscan::LineError;
using textscan::Number;
using textscan::quoted;
using textscan::shownNumber;
using textscan::TextScanner;
using textscan::toInt;

bool equals(const char* b, const char* e, std::string_view word) {
  return static_cast<size_t>(e - b) == word.size() && std::equal(b, e, word.begin());
}

bool equalsIgnoringCase(const char* b, const char* e, std::string_view word) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (static_cast<size_t>(e - b) != word.size()) return false;
  for (size_t k = 0; k < word.size(); k++)
    if (lower(b[k]) != lower(word[k])) return false;
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal real number: sign, digits with an optional point, an optional
// exponent (e, E, or Fortran's d, D); or inf, infinity, nan.
bool isRealText(const char* b, const char* e) {
  if (b < e && (*b == '+' || *b == '-')) b++;
  if (equalsIgnoringCase(b, e, "inf") || equalsIgnoringCase(b, e, "infinity") || equalsIgnoringCase(b, e, "nan"))
    return true;
  bool digits = false;
  for (; b < e && isDigit(*b); b++) digits = true;
  if (b < e && *b == '.')
    for (b++; b < e && isDigit(*b); b++) digits = true;
  if (!digits) return false;
  if (b < e && (*b == 'e' || *b == 'E' || *b == 'd' || *b == 'D')) {
    b++;
    if (b < e && (*b == '+' || *b == '-')) b++;
    if (b >= e) return false;
    for (; b < e; b++)
      if (!isDigit(*b)) return false;
  }
  return b == e;
}

// A count of a header (0 .. INT_MAX), the word tb .. te (none when tb is null).
long long headerCount(const char* tb, const char* te, const std::string& source, long line, const char* what,
                      const char* header) {
  long long out = 0;
  if (tb == nullptr) fail(source, line, std::string("missing ") + what + " in the " + header);
  const Number r = toInt(tb, te, out);
  if (r == Number::notInteger) fail(source, line, std::string(what) + " " + quoted(tb, te) + " is not an integer");
  if (r == Number::outOfRange || out < 0)
    fail(source, line,
         std::string(what) + " " + shownNumber(r, out, tb, te) + " out of range 0.." + std::to_string(INT_MAX));
  return out;
}

// The same, the next word of the scanner's line.
long long headerCount(TextScanner& sc, const char* what, const char* header) {
  const char *tb = nullptr, *te = nullptr;
  if (!sc.token(tb, te)) tb = te = nullptr;
  return headerCount(tb, te, sc.source(), sc.line(), what, header);
}

void checkVertexCount(const std::string& source, long line, const char* what, long long n) {
  if (n > kMaxVertices)
    fail(source, line,
         std::string(what) + " " + std::to_string(n) + " too large (at most " + std::to_string(kMaxVertices) + ")");
}

[[noreturn, gnu::cold, gnu::noinline]] void badVertexNumber(Number r, long long v, const char* tb, const char* te,
                                                            long long n, const std::string& source, long line,
                                                            const char* what) {
  if (r == Number::notInteger) fail(source, line, quoted(tb, te) + " is not a " + what + " number");
  fail(source, line, std::string(what) + " " + shownNumber(r, v, tb, te) + " out of range 1.." + std::to_string(n));
}

// A vertex number 1 .. n (what names it in messages: vertex, row, column); returns it 0-based.
inline int vertexNumber(const char* tb, const char* te, long long n, const std::string& source, long line,
                        const char* what) {
  long long v = 0;
  const Number r = toInt(tb, te, v);
  if (r != Number::ok || v < 1 || v > n) badVertexNumber(r, v, tb, te, n, source, line, what);
  return static_cast<int>(v - 1);
}

void noMoreTokens(TextScanner& sc, const char* after) {
  const char *tb = nullptr, *te = nullptr;
  if (sc.token(tb, te)) fail(sc.source(), sc.line(), "unexpected " + quoted(tb, te) + " after the " + after);
}

// Moves to the first line that is neither blank nor a comment (its lead is not
// in comments); false at the end of the text.
bool firstDataLine(TextScanner& sc, std::string_view comments, const char* expected) {
  for (;;) {
    if (!sc.nextLine()) return false;
    const int c = sc.lead();
    if (c != kBlankLine && comments.find(static_cast<char>(c)) == std::string_view::npos) return true;
    sc.checkPreamble(expected);
  }
}

// ---- DIMACS: "c" comments, "p edge n m" (or "p col n m"), then "e u v" lines ----

Graph readDimacs(TextScanner& sc, bool withSets, int maxMemory) {
  constexpr const char* kHeader = "(expected: p edge <n> <m>)";
  const std::string& source = sc.source();
  const char *tb = nullptr, *te = nullptr;
  if (!firstDataLine(sc, "c", "header")) fail(source, sc.line(), std::string("missing header ") + kHeader);
  sc.token(tb, te);
  if (!equals(tb, te, "p")) fail(source, sc.line(), quoted(tb, te) + " where the header should be " + kHeader);
  if (!sc.token(tb, te)) fail(source, sc.line(), std::string("missing problem name in the header ") + kHeader);
  if (!equals(tb, te, "edge") && !equals(tb, te, "col"))
    fail(source, sc.line(), "problem " + quoted(tb, te) + " is not edge or col " + kHeader);
  const long long n = headerCount(sc, "vertex count", "header");
  checkVertexCount(source, sc.line(), "vertex count", n);
  const long long m = headerCount(sc, "edge count", "header");
  noMoreTokens(sc, "header");

  EdgePairs pairs(m, sc.sizeBound());
  while (sc.nextLine()) {
    const int c = sc.lead();
    if (c == kBlankLine || c == 'c') continue;
    const long line = sc.line();
    sc.token(tb, te);
    if (!equals(tb, te, "e"))
      fail(source, line, "unexpected " + quoted(tb, te) + " at the start of a line (expected: e <u> <v>)");
    if (!sc.token(tb, te)) fail(source, line, "edge line without its vertices (expected: e <u> <v>)");
    const int a = vertexNumber(tb, te, n, source, line, "vertex");
    if (!sc.token(tb, te)) fail(source, line, "edge line with a single vertex (expected: e <u> <v>)");
    const int b = vertexNumber(tb, te, n, source, line, "vertex");
    noMoreTokens(sc, "edge");
    pairs.add(a, b, source, line);
  }
  return pairs.toGraph(static_cast<int>(n), static_cast<int>(m), withSets, maxMemory);
}

// ---- METIS: "%" comments, header "n m [fmt [ncon]]", then one line per vertex ----
//
// The METIS and edge-list readers take a line's words one by one, so that one
// pass over a text can try both (see readNumbers).

class MetisText {
 public:
  MetisText(const std::string& source, uint64_t sizeBound) : source_(source), sizeBound_(sizeBound) {}

  // The header line, word by word (k counts them), then its end.
  void headerWord(int k, const char* tb, const char* te, long line) {
    constexpr const char* kHeader = "(expected: <n> <m> [fmt [ncon]])";
    if (k == 0) {
      n_ = headerCount(tb, te, source_, line, "vertex count", "header");
      checkVertexCount(source_, line, "vertex count", n_);
    } else if (k == 1) {
      m_ = headerCount(tb, te, source_, line, "edge count", "header");
    } else if (k == 2) {
      bool ok = te - tb <= 3;
      for (const char* q = tb; q < te; q++) ok = ok && (*q == '0' || *q == '1');
      if (!ok) fail(source_, line, "fmt " + quoted(tb, te) + " is not up to three digits 0 or 1 " + kHeader);
      // The digits from the right: edge weights, vertex weights, vertex sizes.
      fmt_.assign(tb, te);
      const std::string digits = std::string(3 - fmt_.size(), '0') + fmt_;
      sizes_ = digits[0] == '1';
      vertexWeights_ = digits[1] == '1';
      edgeWeights_ = digits[2] == '1';
    } else if (k == 3) {
      const Number r = toInt(tb, te, ncon_);
      if (r == Number::notInteger) fail(source_, line, "ncon " + quoted(tb, te) + " is not an integer");
      if (r == Number::outOfRange || ncon_ < 1)
        fail(source_, line, "ncon " + shownNumber(r, ncon_, tb, te) + " out of range 1.." + std::to_string(INT_MAX));
      if (!vertexWeights_) fail(source_, line, "ncon given, but fmt " + quotedWord(fmt_) + " has no vertex weights");
    } else {
      fail(source_, line, "unexpected " + quoted(tb, te) + " after the header");
    }
  }
  void headerEnd(int words, long line) {
    if (words < 2) headerCount(nullptr, nullptr, source_, line, words == 0 ? "vertex count" : "edge count", "header");
    vertexFields_ = (sizes_ ? 1 : 0) + (vertexWeights_ ? ncon_ : 0);
    start_.assign(static_cast<size_t>(n_) + 1, 0);
    entries_.reserve(rows::reservedEntries(m_, sizeBound_));
  }
  long long n() const { return n_; }

  // A line after the header (blank: only blanks); true when it is a vertex's.
  // Past the n lines, only blank lines may come.
  bool lineBegin(bool blank, long line) {
    if (v_ == n_) {
      if (!blank)
        fail(source_, line, "more adjacency lines than the " + std::to_string(n_) + " vertices of the header");
      past_ = true;
      return false;
    }
    past_ = false;
    // The line of every vertex, for messages: kept where it is not the line
    // after the previous vertex's.
    if (v_ == 0 || line != lastLine_ + 1) lines_.push_back({v_, line});
    lastLine_ = line;
    start_[v_] = entries_.size();
    fields_ = 0;
    weightDue_ = false;
    return true;
  }
  void lineWord(const char* tb, const char* te, long line) {
    if (fields_ < vertexFields_) {
      if (!isIntegerText(tb, te))
        fail(source_, line, std::string(fieldName()) + " " + quoted(tb, te) + " of vertex " + std::to_string(v_ + 1) +
                                " is not an integer");
      fields_++;
    } else if (weightDue_) {
      if (!isIntegerText(tb, te)) fail(source_, line, "edge weight " + quoted(tb, te) + " is not an integer");
      weightDue_ = false;
    } else {
      const int u = vertexNumber(tb, te, n_, source_, line, "vertex");
      if (entries_.size() + 2 > rows::kMaxEntries) rows::tooManyEdges(source_, line);
      entries_.push_back(u);
      // A loop, listed once, is the .gr reader's pair "v v": v twice in its list.
      if (u == v_) entries_.push_back(u);
      lastNeighbour_ = u;
      weightDue_ = edgeWeights_;
    }
  }
  void lineEnd(long line) {
    if (past_) return;
    if (fields_ < vertexFields_)
      fail(source_, line, std::string("missing ") + fieldName() + " of vertex " + std::to_string(v_ + 1));
    if (weightDue_)
      fail(source_, line, "neighbour " + std::to_string(lastNeighbour_ + 1) + " without its edge weight");
    v_++;
  }

  // Checks that every edge is in the lines of both its ends, and builds the graph.
  Graph finish(bool withSets, int maxMemory);

 private:
  const char* fieldName() const { return sizes_ && fields_ == 0 ? "size" : "weight"; }
  long lineOf(int w) const {
    auto it = std::upper_bound(lines_.begin(), lines_.end(), w,
                               [](int x, const std::pair<int, long>& p) { return x < p.first; });
    --it;
    return it->second + (w - it->first);
  }

  const std::string& source_;
  uint64_t sizeBound_;
  long long n_ = 0, m_ = 0, ncon_ = 1, vertexFields_ = 0;
  std::string fmt_;
  bool sizes_ = false, vertexWeights_ = false, edgeWeights_ = false;
  // The lines as rows of neighbours: vertex v's is entries[start[v] .. start[v + 1]).
  std::vector<size_t> start_;
  std::vector<int> entries_;
  std::vector<std::pair<int, long>> lines_;  // (vertex, its line) where a run of lines starts
  int v_ = 0;                                 // the vertex whose line comes next
  long lastLine_ = 0;
  long long fields_ = 0;
  bool weightDue_ = false, past_ = false;
  int lastNeighbour_ = 0;
};

Graph MetisText::finish(bool withSets, int maxMemory) {
  const int N = static_cast<int>(n_);
  const int linesRead = v_;
  for (int w = v_; w <= N; w++) start_[w] = entries_.size();
  // Every edge must be in the lines of both its ends, as often: the rows are
  // compared with their transpose, whose row w lists the vertices whose lines list w.
  std::vector<size_t> tstart(static_cast<size_t>(N) + 1, 0);
  for (int u : entries_) tstart[static_cast<size_t>(u) + 1]++;
  for (int w = 0; w < N; w++) tstart[w + 1] += tstart[w];
  std::vector<int> transposed(entries_.size());
  for (int w = 0; w < N; w++)
    for (size_t k = start_[w]; k < start_[w + 1]; k++) transposed[tstart[entries_[k]]++] = w;
  for (int w = N; w > 0; w--) tstart[w] = tstart[w - 1];
  tstart[0] = 0;
  // Vertex a lists b more often than b lists a: an error on a's line.
  auto asymmetric = [&](int a, int b) {
    const std::string sa = std::to_string(a + 1), sb = std::to_string(b + 1);
    const long line = lineOf(a);
    const std::string lists = "vertex " + sa + " lists " + sb;
    if (b >= linesRead) fail(source_, line, lists + " but the input ends before the line of vertex " + sb);
    const auto first = entries_.begin() + static_cast<long>(start_[b]);
    const auto last = entries_.begin() + static_cast<long>(start_[b + 1]);
    if (std::find(first, last, a) != last)
      fail(source_, line, lists + " more often than vertex " + sb + " lists " + sa);
    fail(source_, line, lists + " but vertex " + sb + " does not list " + sa);
  };
  std::vector<int> balance(static_cast<size_t>(N), 0);
  for (int w = 0; w < N; w++) {
    for (size_t k = start_[w]; k < start_[w + 1]; k++) balance[entries_[k]]++;
    for (size_t k = tstart[w]; k < tstart[w + 1]; k++) balance[transposed[k]]--;
    for (size_t k = start_[w]; k < start_[w + 1]; k++)
      if (balance[entries_[k]] > 0) asymmetric(w, entries_[k]);
    for (size_t k = tstart[w]; k < tstart[w + 1]; k++)
      if (balance[transposed[k]] < 0) asymmetric(transposed[k], w);
  }
  transposed = std::vector<int>();
  tstart = std::vector<size_t>();
  balance = std::vector<int>();
  lines_ = {};
  Rows rows;
  rows.size.resize(static_cast<size_t>(N));
  for (int w = 0; w < N; w++) rows.size[w] = static_cast<int>(start_[w + 1] - start_[w]);
  rows.start = std::move(start_);
  rows.adjacent = std::move(entries_);
  return rows::rowsToGraph(N, static_cast<int>(m_), std::move(rows), withSets, maxMemory);
}

// ---- Edge lists: "#" and "%" comments, lines "u v [more columns]", no header ----

class EdgeListText {
 public:
  // Room for the pairs of a text of sizeBound bytes with lines of about 12
  // characters, or a modest start when the size is not known.
  EdgeListText(const std::string& source, uint64_t sizeBound)
      : source_(source), pairs_(sizeBound > 0 ? static_cast<long long>(sizeBound / 12) : 1LL << 21, sizeBound) {}

  // Word k of a line that is neither blank nor a comment; words past the
  // second are not looked at.
  void lineWord(int k, const char* tb, const char* te, long line) {
    long long v = 0;
    const Number r = toInt(tb, te, v);
    if (r != Number::ok || v < 0 || v > kMaxVertices) badVertex(r, v, tb, te, line);
    if (v > largest_) {
      largest_ = static_cast<int>(v);
      largestLine_ = line;
    }
    zero_ = zero_ || v == 0;
    if (k == 0) {
      first_ = static_cast<int>(v);
    } else if (first_ != v) {
      // A loop is no edge of the graph.
      pairs_.add(first_, static_cast<int>(v), source_, line);
    }
  }
  void lineEnd(int words, long line) {
    if (words < 2) fail(source_, line, "edge line with a single vertex (expected: <u> <v>)");
  }

  [[noreturn, gnu::cold, gnu::noinline]] void badVertex(Number r, long long v, const char* tb, const char* te,
                                                        long line) const {
    if (r == Number::notInteger) fail(source_, line, quoted(tb, te) + " is not a vertex number");
    fail(source_, line, "vertex " + shownNumber(r, v, tb, te) + " out of range 0.." + std::to_string(kMaxVertices));
  }

  // The graph: from 0 when the text names a vertex 0, from 1 otherwise; each edge once.
  Graph finish(bool withSets, int maxMemory) {
    const long long n = zero_ ? largest_ + 1LL : largest_ < 0 ? 0 : largest_;
    if (n > kMaxVertices)
      fail(source_, largestLine_,
           "vertices 0 to " + std::to_string(largest_) + " are more than " + std::to_string(kMaxVertices));
    if (!zero_)
      for (int& v : pairs_.ends()) v--;
    Rows rows = pairs_.layOut(static_cast<int>(n));
    const long long kept = rows::keepNeighboursOnce(rows);
    return rows::rowsToGraph(static_cast<int>(n), static_cast<int>(kept / 2), std::move(rows), withSets, maxMemory);
  }

 private:
  const std::string& source_;
  EdgePairs pairs_;
  int first_ = 0;
  int largest_ = -1;
  long largestLine_ = 1;
  bool zero_ = false;
};

// ---- METIS or an edge list: a text whose first word is a number ----
//
// A METIS file and an edge list both start with a line of numbers, and many
// files would read either way line by line; the text is read once for both.
// It is METIS when it has METIS's shape: a first line of integers, then at most
// as many lines as the first says (blank lines inside count, comments not);
// METIS's errors are then its errors (an edge list seldom has that shape, and
// a METIS file with unequal lists must not pass for an edge list). Otherwise
// it is an edge list when every line reads as one. When neither reads, the
// error is that of the reading that went further, METIS's at the same line.

enum class Numbers { metis, edges, either };

Graph readNumbers(TextScanner& sc, Numbers mode, bool withSets, int maxMemory) {
  const std::string& source = sc.source();
  std::optional<MetisText> metis;
  std::optional<EdgeListText> edges;
  if (mode != Numbers::edges) metis.emplace(source, sc.sizeBound());
  if (mode != Numbers::metis) edges.emplace(source, sc.sizeBound());
  std::optional<LineError> metisFailure, edgesFailure;
  auto metisFails = [&](const LineError& e) {
    if (mode == Numbers::metis) throw e;
    metisFailure = e;
    metis.reset();
  };
  auto edgesFails = [&](const LineError& e) {
    if (mode == Numbers::edges) throw e;
    edgesFailure = e;
    edges.reset();
  };
  // METIS's shape, followed while both are tried: a header line of integers,
  // and no more lines after it than its n.
  const bool both = mode == Numbers::either;
  bool headerSeen = false, started = false, shaped = true;
  long long shapeN = 0, bodyLines = 0;
  const char* expected = mode == Numbers::metis ? "header" : mode == Numbers::edges ? "edge line" : "graph line";

  while (sc.nextLine()) {
    if (!started) sc.checkPreamble(expected);
    const int c = sc.lead();
    // '%' starts a comment in both; '#' in an edge list (to METIS it is a word).
    if (c == '%' || (c == kBlankLine && !headerSeen)) continue;
    if (both && headerSeen) {
      if (c != kBlankLine && bodyLines >= shapeN) shaped = false;
      bodyLines++;
    }
    if (c == '#' && !metis) continue;
    const long line = sc.line();
    const bool header = !headerSeen;
    headerSeen = true;
    const bool toMetis = metis.has_value();
    const bool toEdges = edges.has_value() && c != kBlankLine && c != '#';
    if (!toMetis && !toEdges) {
      if (metis || edges) continue;
      // Both failed: read on only while the shape decides whose error it is.
      if (!shaped || metisFailure->line >= edgesFailure->line) break;
      continue;
    }
    started = started || c != '#';
    if (toMetis && !header) {
      try {
        if (metis->lineBegin(c == kBlankLine, line)) sc.dataLine();
      } catch (const LineError& e) {
        metisFails(e);
      }
    }
    int k = 0;
    const char *tb = nullptr, *te = nullptr;
    bool integers = true;
    while ((metis || (edges && toEdges) || (both && header && integers)) && sc.token(tb, te)) {
      if (header) {
        integers = integers && isIntegerText(tb, te);
        long long first = 0;
        if (k == 0 && toInt(tb, te, first) == Number::ok && first > 0) shapeN = first;
      }
      if (metis) {
        try {
          if (header)
            metis->headerWord(k, tb, te, line);
          else
            metis->lineWord(tb, te, line);
        } catch (const LineError& e) {
          metisFails(e);
        }
      }
      // An edge list's columns past the second are not looked at.
      if (edges && toEdges && k < 2) {
        try {
          edges->lineWord(k, tb, te, line);
        } catch (const LineError& e) {
          edgesFails(e);
        }
      }
      k++;
    }
    if (header && !integers) shaped = false;
    if (metis) {
      try {
        if (header)
          metis->headerEnd(k, line);
        else
          metis->lineEnd(line);
      } catch (const LineError& e) {
        metisFails(e);
      }
    }
    if (edges && toEdges) {
      try {
        edges->lineEnd(k, line);
      } catch (const LineError& e) {
        edgesFails(e);
      }
    }
  }
  if (!headerSeen && mode == Numbers::metis)
    fail(source, sc.line(), "missing header (expected: <n> <m> [fmt [ncon]])");
  if (mode == Numbers::edges) return edges->finish(withSets, maxMemory);
  // A text METIS reads to its end has METIS's shape: it is METIS.
  const bool edgesRead = edges.has_value();
  if (metis) {
    edges.reset();
    try {
      return metis->finish(withSets, maxMemory);
    } catch (const LineError& e) {
      metisFails(e);
    }
  }
  const LineError& m = *metisFailure;
  if (shaped) {
    if (!edgesRead) throw m;
    throw LineError(source, m.line,
                    m.problem + " [format metis assumed: the text has the shape of a METIS file; -format edges "
                                "reads it as an edge list]");
  }
  if (edges) return edges->finish(withSets, maxMemory);
  // Neither reads: the error of the reading that went further, METIS's at the same line.
  const LineError& e = *edgesFailure;
  if (m.line >= e.line)
    throw LineError(source, m.line,
                    m.problem + " [format metis assumed; as an edge list, line " + std::to_string(e.line) +
                        " fails: " + e.problem + "]");
  throw LineError(source, e.line,
                  e.problem + " [format edges assumed; as METIS, line " + std::to_string(m.line) +
                      " fails: " + m.problem + "]");
}

// ---- Matrix Market: banner, "%" comments, "rows columns entries", then "i j [value]" ----

Graph readMtx(TextScanner& sc, bool withSets, int maxMemory) {
  constexpr const char* kBanner = "(expected: %%MatrixMarket matrix coordinate <field> <symmetry>)";
  const std::string& source = sc.source();
  const char *tb = nullptr, *te = nullptr;
  if (!firstDataLine(sc, "", "banner") || !sc.token(tb, te) || !equalsIgnoringCase(tb, te, "%%MatrixMarket"))
    fail(source, sc.line(), std::string("missing banner ") + kBanner);
  const long bannerLine = sc.line();
  if (!sc.token(tb, te)) fail(source, bannerLine, std::string("incomplete banner ") + kBanner);
  if (!equalsIgnoringCase(tb, te, "matrix"))
    fail(source, bannerLine, "object " + quoted(tb, te) + " is not matrix " + kBanner);
  if (!sc.token(tb, te)) fail(source, bannerLine, std::string("incomplete banner ") + kBanner);
  if (equalsIgnoringCase(tb, te, "array"))
    fail(source, bannerLine, std::string("the array format (a dense matrix) is not read: only coordinate ") + kBanner);
  if (!equalsIgnoringCase(tb, te, "coordinate"))
    fail(source, bannerLine, "format " + quoted(tb, te) + " is not coordinate " + kBanner);
  if (!sc.token(tb, te)) fail(source, bannerLine, std::string("incomplete banner ") + kBanner);
  int values;  // value tokens per entry
  bool integerValues = false;
  if (equalsIgnoringCase(tb, te, "pattern")) {
    values = 0;
  } else if (equalsIgnoringCase(tb, te, "real")) {
    values = 1;
  } else if (equalsIgnoringCase(tb, te, "integer")) {
    values = 1;
    integerValues = true;
  } else if (equalsIgnoringCase(tb, te, "complex")) {
    values = 2;
  } else {
    fail(source, bannerLine, "field " + quoted(tb, te) + " is not pattern, real, integer or complex");
  }
  if (!sc.token(tb, te)) fail(source, bannerLine, std::string("incomplete banner ") + kBanner);
  // Every symmetry gives the same graph: the pattern of A + A^T.
  if (!equalsIgnoringCase(tb, te, "general") && !equalsIgnoringCase(tb, te, "symmetric") &&
      !equalsIgnoringCase(tb, te, "skew-symmetric") && !equalsIgnoringCase(tb, te, "hermitian"))
    fail(source, bannerLine, "symmetry " + quoted(tb, te) + " is not general, symmetric, skew-symmetric or hermitian");
  noMoreTokens(sc, "banner");

  if (!firstDataLine(sc, "%", "size line"))
    fail(source, sc.line(), "missing size line (expected: <rows> <columns> <entries>)");
  const long long rows = headerCount(sc, "row count", "size line");
  const long long columns = headerCount(sc, "column count", "size line");
  const long long entries = headerCount(sc, "entry count", "size line");
  noMoreTokens(sc, "size line");
  if (rows != columns)
    fail(source, sc.line(),
         "the matrix is " + std::to_string(rows) + " x " + std::to_string(columns) +
             ", not square (its graph needs a square matrix)");
  checkVertexCount(source, sc.line(), "row count", rows);

  const int N = static_cast<int>(rows);
  // The entries off the diagonal, each an edge.
  EdgePairs pairs(entries, sc.sizeBound());
  long long read = 0;
  while (sc.nextLine()) {
    const int c = sc.lead();
    if (c == kBlankLine || c == '%') continue;
    const long line = sc.line();
    if (read == entries)
      fail(source, line, "more entries than the " + std::to_string(entries) + " of the size line");
    sc.token(tb, te);
    const int i = vertexNumber(tb, te, rows, source, line, "row");
    if (!sc.token(tb, te)) fail(source, line, "entry without its column");
    const int j = vertexNumber(tb, te, rows, source, line, "column");
    for (int k = 0; k < values; k++) {
      if (!sc.token(tb, te))
        fail(source, line, k == 0 ? "entry without its value" : "entry without the imaginary part of its value");
      if (integerValues ? !isIntegerText(tb, te) : !isRealText(tb, te))
        fail(source, line,
             "value " + quoted(tb, te) + (integerValues ? " is not an integer" : " is not a real number"));
    }
    noMoreTokens(sc, "entry");
    read++;
    if (i != j) pairs.add(i, j, source, line);
  }
  if (read < entries)
    fail(source, sc.line(),
         "the input ends after " + std::to_string(read) + " of the " + std::to_string(entries) +
             " entries of the size line");

  // The rows of A + A^T: every entry in the rows of both its ends, each
  // neighbour kept once per row.
  Rows matrix = pairs.layOut(N);
  const long long kept = rows::keepNeighboursOnce(matrix);
  return rows::rowsToGraph(N, static_cast<int>(kept / 2), std::move(matrix), withSets, maxMemory);
}

// ---- detection ----

// What detection found: a format, whether a numbers text (METIS or an edge
// list) is still to be told apart, and why, when the format is a guess.
struct Detected {
  GraphFormat format = GraphFormat::gr;
  bool numbers = false;
  std::string assumed;
};

Detected detect(TextScanner& sc) {
  const char *tb = nullptr, *te = nullptr;
  for (bool first = true; sc.nextLine();) {
    const int c = sc.lead();
    if (c == kBlankLine) {
      sc.checkPreamble("graph line");
      continue;
    }
    sc.token(tb, te);
    if (first && equalsIgnoringCase(tb, te, "%%MatrixMarket")) return {GraphFormat::mtx, false, ""};
    first = false;
    if (c == 'c' || c == '%' || c == '#') {
      sc.checkPreamble("graph line");
      continue;
    }
    if (equals(tb, te, "p")) {
      if (sc.token(tb, te) && (equals(tb, te, "edge") || equals(tb, te, "col")))
        return {GraphFormat::dimacs, false, ""};
      // Another problem: DIMACS all the same when an edge line "e u v" follows.
      while (sc.nextLine()) {
        const int d = sc.lead();
        if (d == kBlankLine || d == 'c') {
          sc.checkPreamble("graph line");
          continue;
        }
        sc.token(tb, te);
        if (equals(tb, te, "e"))
          return {GraphFormat::dimacs, false, "format dimacs assumed: the line after the header starts with e"};
        break;
      }
      return {GraphFormat::gr, false, ""};
    }
    if (isIntegerText(tb, te)) return {GraphFormat::metis, true, ""};
    return {GraphFormat::gr, false, "format gr assumed: no other format starts with " + quoted(tb, te)};
  }
  return {GraphFormat::gr, false, "format gr assumed: the input holds only blank lines and comments"};
}

// Compressed data that is not read, told by its first bytes.
const char* otherCompression(std::string_view head, bool compressed) {
  auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  if (compressed && starts("\x1f\x8b"))
    return "gzip data inside the gzip data (compressed twice): decompress it once first";
  if (starts(std::string_view("\xfd\x37\x7a\x58\x5a\x00", 6)))
    return "xz-compressed data: only gzip-compressed input is read";
  if (starts("\x28\xb5\x2f\xfd")) return "zstd-compressed data: only gzip-compressed input is read";
  // bzip2: "BZh", the block size 1 to 9, and the magic number of a block.
  if (starts("BZh") && head.size() >= 10 && head[3] >= '1' && head[3] <= '9' && head.substr(4, 6) == "1AY&SY")
    return "bzip2-compressed data: only gzip-compressed input is read";
  return nullptr;
}

Graph readText(InputBytes& in, GraphFormat format, bool withSets, int maxMemory) {
  TextScanner sc(in);
  if (const char* other = otherCompression(sc.head(), in.compressed()))
    throw InputError(printable(in.source()) + ": " + other);
  Detected d{format, false, ""};
  if (format == GraphFormat::automatic) d = detect(sc);
  sc.rewind();
  try {
    switch (d.format) {
      case GraphFormat::dimacs:
        return readDimacs(sc, withSets, maxMemory);
      case GraphFormat::metis:
        return readNumbers(sc, d.numbers ? Numbers::either : Numbers::metis, withSets, maxMemory);
      case GraphFormat::edges:
        return readNumbers(sc, Numbers::edges, withSets, maxMemory);
      case GraphFormat::mtx:
        return readMtx(sc, withSets, maxMemory);
      default:
        return lireGrapheFromText(sc, withSets, maxMemory);
    }
  } catch (const LineError& e) {
    if (d.assumed.empty()) throw;
    throw LineError(in.source(), e.line, e.problem + " [" + d.assumed + "]");
  }
}

constexpr struct {
  const char* name;
  GraphFormat format;
} kFormatNames[] = {{"auto", GraphFormat::automatic}, {"gr", GraphFormat::gr},   {"dimacs", GraphFormat::dimacs},
                    {"metis", GraphFormat::metis},    {"mtx", GraphFormat::mtx}, {"edges", GraphFormat::edges}};

}  // namespace

bool graphFormatFromName(std::string_view name, GraphFormat& format) {
  for (const auto& f : kFormatNames)
    if (name == f.name) {
      format = f.format;
      return true;
    }
  return false;
}

const char* graphFormatName(GraphFormat format) {
  for (const auto& f : kFormatNames)
    if (f.format == format) return f.name;
  return "auto";
}

GraphFormat detectGraphFormat(std::string_view text) {
  InputBytes in(text, "");
  TextScanner sc(in);
  const Detected d = detect(sc);
  if (!d.numbers) return d.format;
  // METIS's shape: a first line of integers, then at most as many lines as
  // its first number.
  sc.rewind();
  const char *tb = nullptr, *te = nullptr;
  long long n = -1, lines = 0;
  while (sc.nextLine()) {
    const int c = sc.lead();
    if (c == '%' || (n < 0 && c == kBlankLine)) continue;
    if (n < 0) {
      n = 0;
      for (int k = 0; sc.token(tb, te); k++) {
        if (!isIntegerText(tb, te)) return GraphFormat::edges;
        long long v = 0;
        if (k == 0 && toInt(tb, te, v) == Number::ok && v > 0) n = v;
      }
      continue;
    }
    if (c != kBlankLine && lines >= n) return GraphFormat::edges;
    lines++;
  }
  return GraphFormat::metis;
}

Graph readGraphText(const std::string& text, const std::string& source, GraphFormat format, bool withSets,
                    int maxMemory) {
  InputBytes in(std::string_view(text), source);
  return readText(in, format, withSets, maxMemory);
}

Graph readGraph(std::FILE* stream, const std::string& source, GraphFormat format, bool withSets, int maxMemory) {
  InputBytes in(stream, source);
  return readText(in, format, withSets, maxMemory);
}

}  // namespace ranvik::detail
