// The graph file formats: PACE .gr, DIMACS, METIS .graph, Matrix Market .mtx
// and plain edge lists, plain or gzip-compressed, told apart by their content
// or named by the caller.
#include "io/formats.h"

#include <algorithm>
#include <utility>

#include "core/graph.h"
#include "io/gzip.h"
#include "io/lire.h"
#include "io/metis.h"
#include "io/rows.h"
#include "io/textscan.h"

namespace ranvik::detail {

namespace {

using rows::EdgePairs;
using rows::Rows;
using textscan::checkVertexCount;
using textscan::fail;
using textscan::headerCount;
using textscan::isIntegerText;
using textscan::kBlankLine;
using textscan::LineError;
using textscan::quoted;
using textscan::TextScanner;
using textscan::toInt;
using textscan::vertexNumber;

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

// ---- Matrix Market: banner, "%" comments, "rows columns entries", then "i j [value]" ----

constexpr const char* kMtxBanner = "(expected: %%MatrixMarket matrix coordinate <field> <symmetry>)";

// The value of each entry, as the banner's field gives it: its words (pattern
// none, real and integer one, complex two) and whether they are integers.
struct MtxValues {
  int words = 0;
  bool integers = false;
};

// The next word of the banner on line bannerLine, which must be there.
void bannerWord(TextScanner& sc, long bannerLine, const char*& tb, const char*& te) {
  if (!sc.token(tb, te)) fail(sc.source(), bannerLine, std::string("incomplete banner ") + kMtxBanner);
}

// The banner "%%MatrixMarket matrix coordinate <field> <symmetry>".
MtxValues readMtxBanner(TextScanner& sc) {
  const std::string& source = sc.source();
  const char *tb = nullptr, *te = nullptr;
  if (!firstDataLine(sc, "", "banner") || !sc.token(tb, te) || !equalsIgnoringCase(tb, te, "%%MatrixMarket"))
    fail(source, sc.line(), std::string("missing banner ") + kMtxBanner);
  const long bannerLine = sc.line();
  bannerWord(sc, bannerLine, tb, te);
  if (!equalsIgnoringCase(tb, te, "matrix"))
    fail(source, bannerLine, "object " + quoted(tb, te) + " is not matrix " + kMtxBanner);
  bannerWord(sc, bannerLine, tb, te);
  if (equalsIgnoringCase(tb, te, "array"))
    fail(source, bannerLine,
         std::string("the array format (a dense matrix) is not read: only coordinate ") + kMtxBanner);
  if (!equalsIgnoringCase(tb, te, "coordinate"))
    fail(source, bannerLine, "format " + quoted(tb, te) + " is not coordinate " + kMtxBanner);
  bannerWord(sc, bannerLine, tb, te);
  MtxValues values;
  if (equalsIgnoringCase(tb, te, "pattern")) {
    values.words = 0;
  } else if (equalsIgnoringCase(tb, te, "real")) {
    values.words = 1;
  } else if (equalsIgnoringCase(tb, te, "integer")) {
    values.words = 1;
    values.integers = true;
  } else if (equalsIgnoringCase(tb, te, "complex")) {
    values.words = 2;
  } else {
    fail(source, bannerLine, "field " + quoted(tb, te) + " is not pattern, real, integer or complex");
  }
  bannerWord(sc, bannerLine, tb, te);
  // Every symmetry gives the same graph: the pattern of A + A^T.
  if (!equalsIgnoringCase(tb, te, "general") && !equalsIgnoringCase(tb, te, "symmetric") &&
      !equalsIgnoringCase(tb, te, "skew-symmetric") && !equalsIgnoringCase(tb, te, "hermitian"))
    fail(source, bannerLine, "symmetry " + quoted(tb, te) + " is not general, symmetric, skew-symmetric or hermitian");
  noMoreTokens(sc, "banner");
  return values;
}

// The size line "rows columns entries" of a square matrix: its rows; entries is set.
long long readMtxSize(TextScanner& sc, long long& entries) {
  const std::string& source = sc.source();
  if (!firstDataLine(sc, "%", "size line"))
    fail(source, sc.line(), "missing size line (expected: <rows> <columns> <entries>)");
  const long long rows = headerCount(sc, "row count", "size line");
  const long long columns = headerCount(sc, "column count", "size line");
  entries = headerCount(sc, "entry count", "size line");
  noMoreTokens(sc, "size line");
  if (rows != columns)
    fail(source, sc.line(),
         "the matrix is " + std::to_string(rows) + " x " + std::to_string(columns) +
             ", not square (its graph needs a square matrix)");
  checkVertexCount(source, sc.line(), "row count", rows);
  return rows;
}

// The entries "i j [value]", as many as the size line says: those off the
// diagonal, each an edge.
EdgePairs readMtxEntries(TextScanner& sc, long long rows, long long entries, MtxValues values) {
  const std::string& source = sc.source();
  EdgePairs pairs(entries, sc.sizeBound());
  const char *tb = nullptr, *te = nullptr;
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
    for (int k = 0; k < values.words; k++) {
      if (!sc.token(tb, te))
        fail(source, line, k == 0 ? "entry without its value" : "entry without the imaginary part of its value");
      if (values.integers ? !isIntegerText(tb, te) : !isRealText(tb, te))
        fail(source, line,
             "value " + quoted(tb, te) + (values.integers ? " is not an integer" : " is not a real number"));
    }
    noMoreTokens(sc, "entry");
    read++;
    if (i != j) pairs.add(i, j, source, line);
  }
  if (read < entries)
    fail(source, sc.line(),
         "the input ends after " + std::to_string(read) + " of the " + std::to_string(entries) +
             " entries of the size line");
  return pairs;
}

Graph readMtx(TextScanner& sc, bool withSets, int maxMemory) {
  const MtxValues values = readMtxBanner(sc);
  long long entries = 0;
  const long long rows = readMtxSize(sc, entries);
  EdgePairs pairs = readMtxEntries(sc, rows, entries, values);
  // The rows of A + A^T: every entry in the rows of both its ends, each
  // neighbour kept once per row.
  const int N = static_cast<int>(rows);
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
