// METIS files and edge lists: the two formats whose texts are numbers only,
// read in one pass when the text could be either.
#include "io/metis.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "io/rows.h"

namespace ranvik::detail {

namespace {

using namespace textscan;
using rows::EdgePairs;
using rows::Rows;

// ---- METIS: "%" comments, header "n m [fmt [ncon]]", then one line per vertex ----

constexpr const char* kMetisHeader = "(expected: <n> <m> [fmt [ncon]])";

//
// The METIS and edge-list readers take a line's words one by one, so that one
// pass over a text can try both (see NumbersReading).

class MetisText {
 public:
  MetisText(const std::string& source, uint64_t sizeBound) : source_(source), sizeBound_(sizeBound) {}

  // The header line, word by word (k counts them), then its end.
  void headerWord(int k, const char* tb, const char* te, long line) {
    if (k == 0) {
      n_ = headerCount(tb, te, source_, line, "vertex count", "header");
      checkVertexCount(source_, line, "vertex count", n_);
    } else if (k == 1) {
      m_ = headerCount(tb, te, source_, line, "edge count", "header");
    } else if (k == 2) {
      readFmt(tb, te, line);
    } else if (k == 3) {
      readNcon(tb, te, line);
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
  // The header's fmt: up to three digits 0 or 1, from the right edge weights,
  // vertex weights, vertex sizes.
  void readFmt(const char* tb, const char* te, long line) {
    bool ok = te - tb <= 3;
    for (const char* q = tb; q < te; q++) ok = ok && (*q == '0' || *q == '1');
    if (!ok) fail(source_, line, "fmt " + quoted(tb, te) + " is not up to three digits 0 or 1 " + kMetisHeader);
    fmt_.assign(tb, te);
    const std::string digits = std::string(3 - fmt_.size(), '0') + fmt_;
    sizes_ = digits[0] == '1';
    vertexWeights_ = digits[1] == '1';
    edgeWeights_ = digits[2] == '1';
  }
  // The header's ncon: the weights of each vertex, when fmt gives vertex weights.
  void readNcon(const char* tb, const char* te, long line) {
    const Number r = toInt(tb, te, ncon_);
    if (r == Number::notInteger) fail(source_, line, "ncon " + quoted(tb, te) + " is not an integer");
    if (r == Number::outOfRange || ncon_ < 1)
      fail(source_, line, "ncon " + shownNumber(r, ncon_, tb, te) + " out of range 1.." + std::to_string(INT_MAX));
    if (!vertexWeights_) fail(source_, line, "ncon given, but fmt " + quotedWord(fmt_) + " has no vertex weights");
  }

  // Fails, on the line of the first vertex in order that lists a neighbour more
  // often than the neighbour lists it, unless every edge is in the lines of
  // both its ends as often. The first linesRead vertices have their lines.
  void checkListsAgree(int linesRead) const;
  // Vertex a lists b more often than b lists a: the error on a's line.
  [[noreturn]] void asymmetric(int a, int b, int linesRead) const;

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

void MetisText::asymmetric(int a, int b, int linesRead) const {
  const std::string sa = std::to_string(a + 1), sb = std::to_string(b + 1);
  const long line = lineOf(a);
  const std::string lists = "vertex " + sa + " lists " + sb;
  if (b >= linesRead) fail(source_, line, lists + " but the input ends before the line of vertex " + sb);
  const auto first = entries_.begin() + static_cast<long>(start_[b]);
  const auto last = entries_.begin() + static_cast<long>(start_[b + 1]);
  if (std::find(first, last, a) != last) fail(source_, line, lists + " more often than vertex " + sb + " lists " + sa);
  fail(source_, line, lists + " but vertex " + sb + " does not list " + sa);
}

void MetisText::checkListsAgree(int linesRead) const {
  const int N = static_cast<int>(n_);
  // The rows are compared with their transpose, whose row w lists the vertices
  // whose lines list w.
  std::vector<size_t> tstart(static_cast<size_t>(N) + 1, 0);
  for (int u : entries_) tstart[static_cast<size_t>(u) + 1]++;
  for (int w = 0; w < N; w++) tstart[w + 1] += tstart[w];
  std::vector<int> transposed(entries_.size());
  for (int w = 0; w < N; w++)
    for (size_t k = start_[w]; k < start_[w + 1]; k++) transposed[tstart[entries_[k]]++] = w;
  for (int w = N; w > 0; w--) tstart[w] = tstart[w - 1];
  tstart[0] = 0;
  std::vector<int> balance(static_cast<size_t>(N), 0);
  for (int w = 0; w < N; w++) {
    for (size_t k = start_[w]; k < start_[w + 1]; k++) balance[entries_[k]]++;
    for (size_t k = tstart[w]; k < tstart[w + 1]; k++) balance[transposed[k]]--;
    for (size_t k = start_[w]; k < start_[w + 1]; k++)
      if (balance[entries_[k]] > 0) asymmetric(w, entries_[k], linesRead);
    for (size_t k = tstart[w]; k < tstart[w + 1]; k++)
      if (balance[transposed[k]] < 0) asymmetric(transposed[k], w, linesRead);
  }
}

Graph MetisText::finish(bool withSets, int maxMemory) {
  const int N = static_cast<int>(n_);
  const int linesRead = v_;
  for (int w = v_; w <= N; w++) start_[w] = entries_.size();
  checkListsAgree(linesRead);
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

// ---- METIS or an edge list, in one pass ----

// The readings of a text of numbers, line by line: METIS, an edge list, or
// both at once until one of them fails (the error is kept to decide, at the
// end, which reading's graph or error is the text's).
class NumbersReading {
 public:
  NumbersReading(TextScanner& sc, Numbers mode) : sc_(sc), mode_(mode) {
    if (mode != Numbers::edges) metis_.emplace(sc.source(), sc.sizeBound());
    if (mode != Numbers::metis) edges_.emplace(sc.source(), sc.sizeBound());
  }

  // The scanner's current line; false when the readings are over before the text is.
  bool line();
  // The graph of the reading that stands, or the error the text gets.
  Graph finish(bool withSets, int maxMemory);

 private:
  // The words of a line that some reading takes, then its end, to each reading
  // that takes it (the edge list no blank line and no '#' comment).
  void words(int c, long line, bool header, bool toEdges);

  // A step of one reading (Numbers::metis or Numbers::edges): an error ends
  // that reading, and the whole when it is the only one.
  template <class Step>
  void attempt(Numbers reading, Step step) {
    try {
      step();
    } catch (const LineError& e) {
      fails(reading, e);
    }
  }
  void fails(Numbers reading, const LineError& e) {
    if (mode_ == reading) throw e;
    if (reading == Numbers::metis) {
      metisFailure_ = e;
      metis_.reset();
    } else {
      edgesFailure_ = e;
      edges_.reset();
    }
  }

  const char* expected() const {
    return mode_ == Numbers::metis ? "header" : mode_ == Numbers::edges ? "edge line" : "graph line";
  }

  TextScanner& sc_;
  const Numbers mode_;
  std::optional<MetisText> metis_;
  std::optional<EdgeListText> edges_;
  std::optional<LineError> metisFailure_, edgesFailure_;
  bool headerSeen_ = false, started_ = false;
  // METIS's shape, followed while both are tried: a header line of integers,
  // and no more lines after it than its n.
  bool shaped_ = true;
  long long shapeN_ = 0, bodyLines_ = 0;
};

bool NumbersReading::line() {
  if (!started_) sc_.checkPreamble(expected());
  const int c = sc_.lead();
  // '%' starts a comment in both; '#' in an edge list (to METIS it is a word).
  if (c == '%' || (c == kBlankLine && !headerSeen_)) return true;
  if (mode_ == Numbers::either && headerSeen_) {
    if (c != kBlankLine && bodyLines_ >= shapeN_) shaped_ = false;
    bodyLines_++;
  }
  if (c == '#' && !metis_) return true;
  const bool header = !headerSeen_;
  headerSeen_ = true;
  const bool toEdges = edges_.has_value() && c != kBlankLine && c != '#';
  if (!metis_ && !toEdges) {
    if (edges_) return true;
    // Both failed: read on only while the shape decides whose error it is.
    return shaped_ && metisFailure_->line < edgesFailure_->line;
  }
  started_ = started_ || c != '#';
  words(c, sc_.line(), header, toEdges);
  return true;
}

void NumbersReading::words(int c, long line, bool header, bool toEdges) {
  if (metis_ && !header)
    attempt(Numbers::metis, [&] {
      if (metis_->lineBegin(c == kBlankLine, line)) sc_.dataLine();
    });
  const bool shapeOpen = mode_ == Numbers::either && header;
  int k = 0;
  const char *tb = nullptr, *te = nullptr;
  bool integers = true;
  while ((metis_ || (edges_ && toEdges) || (shapeOpen && integers)) && sc_.token(tb, te)) {
    if (header) {
      integers = integers && isIntegerText(tb, te);
      long long first = 0;
      if (k == 0 && toInt(tb, te, first) == Number::ok && first > 0) shapeN_ = first;
    }
    if (metis_)
      attempt(Numbers::metis, [&] {
        if (header)
          metis_->headerWord(k, tb, te, line);
        else
          metis_->lineWord(tb, te, line);
      });
    // An edge list's columns past the second are not looked at.
    if (edges_ && toEdges && k < 2) attempt(Numbers::edges, [&] { edges_->lineWord(k, tb, te, line); });
    k++;
  }
  if (header && !integers) shaped_ = false;
  if (metis_)
    attempt(Numbers::metis, [&] {
      if (header)
        metis_->headerEnd(k, line);
      else
        metis_->lineEnd(line);
    });
  if (edges_ && toEdges) attempt(Numbers::edges, [&] { edges_->lineEnd(k, line); });
}

Graph NumbersReading::finish(bool withSets, int maxMemory) {
  const std::string& source = sc_.source();
  if (!headerSeen_ && mode_ == Numbers::metis)
    fail(source, sc_.line(), std::string("missing header ") + kMetisHeader);
  if (mode_ == Numbers::edges) return edges_->finish(withSets, maxMemory);
  // A text METIS reads to its end has METIS's shape: it is METIS.
  const bool edgesRead = edges_.has_value();
  if (metis_) {
    edges_.reset();
    try {
      return metis_->finish(withSets, maxMemory);
    } catch (const LineError& e) {
      fails(Numbers::metis, e);
    }
  }
  const LineError& m = *metisFailure_;
  if (shaped_) {
    if (!edgesRead) throw m;
    throw LineError(source, m.line,
                    m.problem + " [format metis assumed: the text has the shape of a METIS file; -format edges "
                                "reads it as an edge list]");
  }
  if (edges_) return edges_->finish(withSets, maxMemory);
  // Neither reads: the error of the reading that went further, METIS's at the same line.
  const LineError& e = *edgesFailure_;
  if (m.line >= e.line)
    throw LineError(source, m.line,
                    m.problem + " [format metis assumed; as an edge list, line " + std::to_string(e.line) +
                        " fails: " + e.problem + "]");
  throw LineError(source, e.line,
                  e.problem + " [format edges assumed; as METIS, line " + std::to_string(m.line) +
                      " fails: " + m.problem + "]");
}

}  // namespace

Graph readNumbers(TextScanner& sc, Numbers mode, bool withSets, int maxMemory) {
  NumbersReading reading(sc, mode);
  while (sc.nextLine())
    if (!reading.line()) break;
  return reading.finish(withSets, maxMemory);
}

}  // namespace ranvik::detail
