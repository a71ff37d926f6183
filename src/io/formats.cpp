// The graph file formats: PACE .gr, DIMACS, METIS .graph and Matrix Market .mtx,
// plain or gzip-compressed, told apart by their content or named by the caller.
#include "io/formats.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "core/graph.h"
#include "io/gzip.h"
#include "io/lire.h"
#include "core/lists.h"
#include "io/textscan.h"

namespace {

using textscan::fail;
using textscan::kMaxVertices;
using textscan::LineScanner;
using textscan::Number;
using textscan::quoted;
using textscan::shownNumber;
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

// An optional sign and at least one digit, of any length.
bool isIntegerText(const char* b, const char* e) {
  if (b < e && (*b == '+' || *b == '-')) b++;
  if (b >= e) return false;
  for (; b < e; b++)
    if (!isDigit(*b)) return false;
  return true;
}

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

// The most neighbour entries a graph may have: list cells are numbered by int.
constexpr size_t kMaxEntries = INT_MAX - 1;

[[noreturn]] void tooManyEdges(const std::string& source, long line) {
  fail(source, line, "too many edges (at most " + std::to_string(kMaxEntries / 2) + ")");
}

// Rows of neighbours laid end to end: row v is adjacent[start[v] .. start[v] + size[v]).
struct Rows {
  std::vector<size_t> start;
  std::vector<int> size;
  std::vector<int> adjacent;
};

// The graph of the rows, handed to newGraph as list cells in row order, which it
// then reads in sequence (cells linked in input order are read in random order:
// that walk takes most of the .gr reader's time).
Graph rowsToGraph(int n, int m, Rows rows, bool withSets, int maxMemory) {
  std::vector<int> heads(static_cast<size_t>(n), -1);
  LNodePool pool;
  pool.cells.resize(rows.adjacent.size());
  for (int v = 0; v < n; v++) {
    if (rows.size[v] == 0) continue;
    const size_t b = rows.start[v], e = b + static_cast<size_t>(rows.size[v]);
    heads[v] = static_cast<int>(b);
    for (size_t k = b; k < e; k++)
      pool.cells[k] = LNode{rows.adjacent[k], 1, k + 1 < e ? static_cast<int>(k + 1) : -1};
  }
  rows.adjacent = std::vector<int>();
  rows.start = std::vector<size_t>();
  return newGraph(n, m, heads, pool, rows.size, withSets, maxMemory);
}

// The edges read as pairs, then laid out as rows.
struct EdgePairs {
  std::vector<int> ends;   // the two ends of every pair
  std::vector<int> count;  // the pairs at each vertex (a loop counts twice)

  EdgePairs(int n, long long stated, size_t textSize) : count(static_cast<size_t>(n), 0) {
    // A stated count is only a hint: never reserve more than the text can hold
    // (a pair takes at least four characters).
    ends.reserve(static_cast<size_t>(std::min<long long>(2 * stated, static_cast<long long>(textSize / 2 + 2))));
  }

  void add(int a, int b, const std::string& source, long line) {
    if (ends.size() + 2 > kMaxEntries) tooManyEdges(source, line);
    ends.push_back(a);
    ends.push_back(b);
    count[a]++;
    count[b]++;
  }

  // Each vertex's neighbours in the reverse order of the pairs, as the .gr
  // reader's lists hold them (a loop v v puts v twice in v's row).
  Rows layOut() {
    const size_t n = count.size();
    Rows rows;
    rows.start.assign(n + 1, 0);
    for (size_t v = 0; v < n; v++) rows.start[v + 1] = rows.start[v] + static_cast<size_t>(count[v]);
    rows.adjacent.resize(ends.size());
    for (size_t k = 0; k < ends.size(); k += 2) {
      const int a = ends[k], b = ends[k + 1];
      rows.adjacent[rows.start[b] + static_cast<size_t>(--count[b])] = a;
      rows.adjacent[rows.start[a] + static_cast<size_t>(--count[a])] = b;
    }
    ends = std::vector<int>();
    for (size_t v = 0; v < n; v++) count[v] = static_cast<int>(rows.start[v + 1] - rows.start[v]);
    rows.size = std::move(count);
    return rows;
  }
};

// A count of a header (0 .. INT_MAX), the next token of the line.
long long headerCount(LineScanner& sc, const std::string& source, const char* what, const char* header) {
  const char *tb = nullptr, *te = nullptr;
  long long out = 0;
  if (!sc.token(tb, te)) fail(source, sc.line(), std::string("missing ") + what + " in the " + header);
  const Number r = toInt(tb, te, out);
  if (r == Number::notInteger) fail(source, sc.line(), std::string(what) + " " + quoted(tb, te) + " is not an integer");
  if (r == Number::outOfRange || out < 0)
    fail(source, sc.line(),
         std::string(what) + " " + shownNumber(r, out, tb, te) + " out of range 0.." + std::to_string(INT_MAX));
  return out;
}

void checkVertexCount(const std::string& source, long line, const char* what, long long n) {
  if (n > kMaxVertices)
    fail(source, line,
         std::string(what) + " " + std::to_string(n) + " too large (at most " + std::to_string(kMaxVertices) + ")");
}

// A vertex number 1 .. n (what names it in messages: vertex, row, column); returns it 0-based.
int vertexNumber(const char* tb, const char* te, long long n, const std::string& source, long line,
                 const char* what) {
  long long v = 0;
  const Number r = toInt(tb, te, v);
  if (r == Number::notInteger) fail(source, line, quoted(tb, te) + " is not a " + what + " number");
  if (r == Number::outOfRange || v < 1 || v > n)
    fail(source, line, std::string(what) + " " + shownNumber(r, v, tb, te) + " out of range 1.." + std::to_string(n));
  return static_cast<int>(v - 1);
}

void noMoreTokens(LineScanner& sc, const std::string& source, const char* after) {
  const char *tb = nullptr, *te = nullptr;
  if (sc.token(tb, te)) fail(source, sc.line(), "unexpected " + quoted(tb, te) + " after the " + after);
}

// ---- DIMACS: "c" comments, "p edge n m" (or "p col n m"), then "e u v" lines ----

Graph readDimacs(const char* begin, const char* end, const std::string& source, bool withSets, int maxMemory) {
  constexpr const char* kHeader = "(expected: p edge <n> <m>)";
  LineScanner sc(begin, end);
  const char *tb = nullptr, *te = nullptr;
  for (;;) {
    if (!sc.nextLine()) fail(source, sc.line(), std::string("missing header ") + kHeader);
    const char c = sc.lead();
    if (c != 0 && c != 'c') break;
  }
  sc.token(tb, te);
  if (!equals(tb, te, "p")) fail(source, sc.line(), quoted(tb, te) + " where the header should be " + kHeader);
  if (!sc.token(tb, te)) fail(source, sc.line(), std::string("missing problem name in the header ") + kHeader);
  if (!equals(tb, te, "edge") && !equals(tb, te, "col"))
    fail(source, sc.line(), "problem " + quoted(tb, te) + " is not edge or col " + kHeader);
  const long long n = headerCount(sc, source, "vertex count", "header");
  checkVertexCount(source, sc.line(), "vertex count", n);
  const long long m = headerCount(sc, source, "edge count", "header");
  noMoreTokens(sc, source, "header");

  EdgePairs pairs(static_cast<int>(n), m, static_cast<size_t>(end - begin));
  while (sc.nextLine()) {
    const char c = sc.lead();
    if (c == 0 || c == 'c') continue;
    const long line = sc.line();
    sc.token(tb, te);
    if (!equals(tb, te, "e"))
      fail(source, line, "unexpected " + quoted(tb, te) + " at the start of a line (expected: e <u> <v>)");
    if (!sc.token(tb, te)) fail(source, line, "edge line without its vertices (expected: e <u> <v>)");
    const int a = vertexNumber(tb, te, n, source, line, "vertex");
    if (!sc.token(tb, te)) fail(source, line, "edge line with a single vertex (expected: e <u> <v>)");
    const int b = vertexNumber(tb, te, n, source, line, "vertex");
    noMoreTokens(sc, source, "edge");
    pairs.add(a, b, source, line);
  }
  return rowsToGraph(static_cast<int>(n), static_cast<int>(m), pairs.layOut(), withSets, maxMemory);
}

// ---- METIS: "%" comments, header "n m [fmt [ncon]]", then one line per vertex ----

Graph readMetis(const char* begin, const char* end, const std::string& source, bool withSets, int maxMemory) {
  constexpr const char* kHeader = "(expected: <n> <m> [fmt [ncon]])";
  LineScanner sc(begin, end);
  const char *tb = nullptr, *te = nullptr;
  for (;;) {
    if (!sc.nextLine()) fail(source, sc.line(), std::string("missing header ") + kHeader);
    const char c = sc.lead();
    if (c != 0 && c != '%') break;
  }
  const long long n = headerCount(sc, source, "vertex count", "header");
  checkVertexCount(source, sc.line(), "vertex count", n);
  const long long m = headerCount(sc, source, "edge count", "header");
  bool sizes = false, vertexWeights = false, edgeWeights = false;
  long long ncon = 1;
  if (sc.token(tb, te)) {
    bool ok = te - tb <= 3;
    for (const char* q = tb; q < te; q++) ok = ok && (*q == '0' || *q == '1');
    if (!ok) fail(source, sc.line(), "fmt " + quoted(tb, te) + " is not up to three digits 0 or 1 " + kHeader);
    // The digits from the right: edge weights, vertex weights, vertex sizes.
    const std::string fmt(tb, te);
    const std::string digits = std::string(3 - fmt.size(), '0') + fmt;
    sizes = digits[0] == '1';
    vertexWeights = digits[1] == '1';
    edgeWeights = digits[2] == '1';
    if (sc.token(tb, te)) {
      const Number r = toInt(tb, te, ncon);
      if (r == Number::notInteger) fail(source, sc.line(), "ncon " + quoted(tb, te) + " is not an integer");
      if (r == Number::outOfRange || ncon < 1)
        fail(source, sc.line(), "ncon " + shownNumber(r, ncon, tb, te) + " out of range 1.." + std::to_string(INT_MAX));
      if (!vertexWeights)
        fail(source, sc.line(), "ncon given, but fmt " + quotedWord(fmt) + " has no vertex weights");
    }
    noMoreTokens(sc, source, "header");
  }
  const long long vertexFields = (sizes ? 1 : 0) + (vertexWeights ? ncon : 0);

  const int N = static_cast<int>(n);
  // The lines as rows of neighbours: vertex v's is entries[start[v] .. start[v + 1]).
  std::vector<size_t> start(static_cast<size_t>(N) + 1, 0);
  std::vector<int> entries;
  entries.reserve(static_cast<size_t>(std::min<long long>(2 * m, static_cast<long long>((end - begin) / 2 + 2))));
  int v = 0;  // the vertex whose line comes next
  while (v < N && sc.nextLine()) {
    if (sc.lead() == '%') continue;
    const long line = sc.line();
    start[v] = entries.size();
    for (long long k = 0; k < vertexFields; k++) {
      const char* what = sizes && k == 0 ? "size" : "weight";
      if (!sc.token(tb, te))
        fail(source, line, std::string("missing ") + what + " of vertex " + std::to_string(v + 1));
      if (!isIntegerText(tb, te))
        fail(source, line, std::string(what) + " " + quoted(tb, te) + " of vertex " + std::to_string(v + 1) +
                               " is not an integer");
    }
    while (sc.token(tb, te)) {
      const int u = vertexNumber(tb, te, n, source, line, "vertex");
      if (edgeWeights) {
        if (!sc.token(tb, te)) fail(source, line, "neighbour " + std::to_string(u + 1) + " without its edge weight");
        if (!isIntegerText(tb, te)) fail(source, line, "edge weight " + quoted(tb, te) + " is not an integer");
      }
      if (entries.size() + 2 > kMaxEntries) tooManyEdges(source, line);
      entries.push_back(u);
      // A loop, listed once, is the .gr reader's pair "v v": v twice in its list.
      if (u == v) entries.push_back(u);
    }
    v++;
  }
  const int linesRead = v;
  for (int w = v; w <= N; w++) start[w] = entries.size();
  if (v == N) {
    // Past the n lines, only blank lines and comments.
    while (sc.nextLine()) {
      const char c = sc.lead();
      if (c != 0 && c != '%')
        fail(source, sc.line(), "more adjacency lines than the " + std::to_string(n) + " vertices of the header");
    }
  }

  // Every edge must be in the lines of both its ends, as often: the rows are
  // compared with their transpose, whose row w lists the vertices whose lines list w.
  std::vector<size_t> tstart(static_cast<size_t>(N) + 1, 0);
  for (int u : entries) tstart[static_cast<size_t>(u) + 1]++;
  for (int w = 0; w < N; w++) tstart[w + 1] += tstart[w];
  std::vector<int> transposed(entries.size());
  for (int w = 0; w < N; w++)
    for (size_t k = start[w]; k < start[w + 1]; k++) transposed[tstart[entries[k]]++] = w;
  for (int w = N; w > 0; w--) tstart[w] = tstart[w - 1];
  tstart[0] = 0;
  // The line of vertex w (which has one), found again for a message.
  auto lineOf = [&](int w) {
    LineScanner again(begin, end);
    int seen = -1;  // the header, then the vertices
    while (again.nextLine()) {
      const char c = again.lead();
      if (c == '%' || (seen < 0 && c == 0)) continue;
      if (seen++ == w) break;
    }
    return again.line();
  };
  // Vertex a lists b more often than b lists a: an error on a's line.
  auto asymmetric = [&](int a, int b) {
    const std::string sa = std::to_string(a + 1), sb = std::to_string(b + 1);
    const long line = lineOf(a);
    const std::string lists = "vertex " + sa + " lists " + sb;
    if (b >= linesRead) fail(source, line, lists + " but the input ends before the line of vertex " + sb);
    const auto first = entries.begin() + static_cast<long>(start[b]);
    const auto last = entries.begin() + static_cast<long>(start[b + 1]);
    if (std::find(first, last, a) != last) fail(source, line, lists + " more often than vertex " + sb + " lists " + sa);
    fail(source, line, lists + " but vertex " + sb + " does not list " + sa);
  };
  std::vector<int> balance(static_cast<size_t>(N), 0);
  for (int w = 0; w < N; w++) {
    for (size_t k = start[w]; k < start[w + 1]; k++) balance[entries[k]]++;
    for (size_t k = tstart[w]; k < tstart[w + 1]; k++) balance[transposed[k]]--;
    for (size_t k = start[w]; k < start[w + 1]; k++)
      if (balance[entries[k]] > 0) asymmetric(w, entries[k]);
    for (size_t k = tstart[w]; k < tstart[w + 1]; k++)
      if (balance[transposed[k]] < 0) asymmetric(transposed[k], w);
  }
  transposed = std::vector<int>();
  tstart = std::vector<size_t>();
  balance = std::vector<int>();
  Rows rows;
  rows.size.resize(static_cast<size_t>(N));
  for (int w = 0; w < N; w++) rows.size[w] = static_cast<int>(start[w + 1] - start[w]);
  rows.start = std::move(start);
  rows.adjacent = std::move(entries);
  return rowsToGraph(N, static_cast<int>(m), std::move(rows), withSets, maxMemory);
}

// ---- Matrix Market: banner, "%" comments, "rows columns entries", then "i j [value]" ----

Graph readMtx(const char* begin, const char* end, const std::string& source, bool withSets, int maxMemory) {
  constexpr const char* kBanner = "(expected: %%MatrixMarket matrix coordinate <field> <symmetry>)";
  LineScanner sc(begin, end);
  const char *tb = nullptr, *te = nullptr;
  if (!sc.nextLine() || !sc.token(tb, te) || !equalsIgnoringCase(tb, te, "%%MatrixMarket"))
    fail(source, 1, std::string("missing banner ") + kBanner);
  if (!sc.token(tb, te)) fail(source, 1, std::string("incomplete banner ") + kBanner);
  if (!equalsIgnoringCase(tb, te, "matrix")) fail(source, 1, "object " + quoted(tb, te) + " is not matrix " + kBanner);
  if (!sc.token(tb, te)) fail(source, 1, std::string("incomplete banner ") + kBanner);
  if (equalsIgnoringCase(tb, te, "array"))
    fail(source, 1, std::string("the array format (a dense matrix) is not read: only coordinate ") + kBanner);
  if (!equalsIgnoringCase(tb, te, "coordinate"))
    fail(source, 1, "format " + quoted(tb, te) + " is not coordinate " + kBanner);
  if (!sc.token(tb, te)) fail(source, 1, std::string("incomplete banner ") + kBanner);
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
    fail(source, 1, "field " + quoted(tb, te) + " is not pattern, real, integer or complex");
  }
  if (!sc.token(tb, te)) fail(source, 1, std::string("incomplete banner ") + kBanner);
  // Every symmetry gives the same graph: the pattern of A + A^T.
  if (!equalsIgnoringCase(tb, te, "general") && !equalsIgnoringCase(tb, te, "symmetric") &&
      !equalsIgnoringCase(tb, te, "skew-symmetric") && !equalsIgnoringCase(tb, te, "hermitian"))
    fail(source, 1, "symmetry " + quoted(tb, te) + " is not general, symmetric, skew-symmetric or hermitian");
  noMoreTokens(sc, source, "banner");

  for (;;) {
    if (!sc.nextLine()) fail(source, sc.line(), "missing size line (expected: <rows> <columns> <entries>)");
    const char c = sc.lead();
    if (c != 0 && c != '%') break;
  }
  const long long rows = headerCount(sc, source, "row count", "size line");
  const long long columns = headerCount(sc, source, "column count", "size line");
  const long long entries = headerCount(sc, source, "entry count", "size line");
  noMoreTokens(sc, source, "size line");
  if (rows != columns)
    fail(source, sc.line(),
         "the matrix is " + std::to_string(rows) + " x " + std::to_string(columns) +
             ", not square (its graph needs a square matrix)");
  checkVertexCount(source, sc.line(), "row count", rows);

  const int N = static_cast<int>(rows);
  // The entries off the diagonal, each an edge.
  EdgePairs pairs(N, entries, static_cast<size_t>(end - begin));
  long long read = 0;
  while (sc.nextLine()) {
    const char c = sc.lead();
    if (c == 0 || c == '%') continue;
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
    noMoreTokens(sc, source, "entry");
    read++;
    if (i != j) pairs.add(i, j, source, line);
  }
  if (read < entries)
    fail(source, sc.line(),
         "the input ends after " + std::to_string(read) + " of the " + std::to_string(entries) +
             " entries of the size line");

  // The rows of A + A^T: every entry in the rows of both its ends, each
  // neighbour kept once per row.
  Rows matrix = pairs.layOut();
  std::vector<int> seenBy(static_cast<size_t>(N), -1);
  long long kept = 0;
  for (int v = 0; v < N; v++) {
    const size_t b = matrix.start[v], e = b + static_cast<size_t>(matrix.size[v]);
    size_t w = b;
    for (size_t k = b; k < e; k++) {
      const int u = matrix.adjacent[k];
      if (seenBy[u] == v) continue;
      seenBy[u] = v;
      matrix.adjacent[w++] = u;
    }
    matrix.size[v] = static_cast<int>(w - b);
    kept += matrix.size[v];
  }
  return rowsToGraph(N, static_cast<int>(kept / 2), std::move(matrix), withSets, maxMemory);
}

Graph readPlain(const std::string& text, const std::string& source, GraphFormat format, bool withSets,
                int maxMemory) {
  if (format == GraphFormat::automatic) format = detectGraphFormat(text);
  const char* b = text.data();
  const char* e = b + text.size();
  switch (format) {
    case GraphFormat::dimacs:
      return readDimacs(b, e, source, withSets, maxMemory);
    case GraphFormat::metis:
      return readMetis(b, e, source, withSets, maxMemory);
    case GraphFormat::mtx:
      return readMtx(b, e, source, withSets, maxMemory);
    default:
      return lireGrapheFromString(text, source, withSets, maxMemory);
  }
}

constexpr struct {
  const char* name;
  GraphFormat format;
} kFormatNames[] = {{"auto", GraphFormat::automatic},
                    {"gr", GraphFormat::gr},
                    {"dimacs", GraphFormat::dimacs},
                    {"metis", GraphFormat::metis},
                    {"mtx", GraphFormat::mtx}};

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
  LineScanner sc(text.data(), text.data() + text.size());
  const char *tb = nullptr, *te = nullptr;
  for (bool first = true; sc.nextLine(); first = false) {
    const char c = sc.lead();
    if (c == 0) continue;
    sc.token(tb, te);
    if (first && equalsIgnoringCase(tb, te, "%%MatrixMarket")) return GraphFormat::mtx;
    if (c == 'c' || c == '%') continue;
    if (equals(tb, te, "p"))
      return sc.token(tb, te) && (equals(tb, te, "edge") || equals(tb, te, "col")) ? GraphFormat::dimacs
                                                                                     : GraphFormat::gr;
    return isDigit(c) ? GraphFormat::metis : GraphFormat::gr;
  }
  return GraphFormat::gr;
}

Graph readGraphText(const std::string& text, const std::string& source, GraphFormat format, bool withSets,
                    int maxMemory) {
  if (isGzip(text)) return readPlain(gunzip(text, source), source, format, withSets, maxMemory);
  return readPlain(text, source, format, withSets, maxMemory);
}

Graph readGraph(std::FILE* stream, const std::string& source, GraphFormat format, bool withSets, int maxMemory) {
  std::string text = readStream(stream, source);
  // The compressed bytes are let go before the graph is built.
  if (isGzip(text)) text = gunzip(text, source);
  return readPlain(text, source, format, withSets, maxMemory);
}
