// Graph formats: DIMACS, METIS, Matrix Market and .gr read back as one graph,
// plain or gzip-compressed; detection, -format, and the errors of bad inputs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "io/formats.h"
#include "core/graph.h"
#include "core/text.h"
#include "io/lire.h"
#include "io/settings.h"

using namespace ranvik::detail;

namespace {

// Seven vertices: two triangles joined at 0-4 and 2-3, and vertex 6 alone (the
// last: METIS may leave out its empty line).
const int kN = 7;
const EdgeList kEdges = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 3}, {0, 4}};

std::vector<std::vector<int>> adjacency(const Graph& g) {
  std::vector<std::vector<int>> a(static_cast<size_t>(g.n));
  for (int v = 0; v < g.n; v++) {
    for (const int* p = g.neighbors[v]; *p != -1; p++) a[v].push_back(*p);
    std::sort(a[v].begin(), a[v].end());
  }
  return a;
}

std::string dimacsText(int n, const EdgeList& edges, const char* problem) {
  std::ostringstream os;
  os << "c written by the test\np " << problem << " " << n << " " << edges.size() << "\n";
  for (auto [u, v] : edges) os << "e " << u + 1 << " " << v + 1 << "\n";
  return os.str();
}

// fmt as METIS writes it (for instance "011"); ncon vertex weights with fmt's
// middle digit; trailing empty lines left out when cut is set.
std::string metisText(int n, const EdgeList& edges, const std::string& fmt, int ncon, bool cut) {
  std::vector<std::vector<int>> adj(static_cast<size_t>(n));
  for (auto [u, v] : edges) {
    adj[u].push_back(v);
    adj[v].push_back(u);
  }
  const std::string digits = std::string(3 - fmt.size(), '0') + fmt;
  std::ostringstream os;
  os << "% written by the test\n" << n << " " << edges.size();
  if (!fmt.empty()) os << " " << fmt;
  if (ncon > 0) os << " " << ncon;
  os << "\n";
  int last = n;
  if (cut)
    while (last > 0 && adj[last - 1].empty()) last--;
  for (int v = 0; v < last; v++) {
    if (v == 2) os << "% a comment between the lines\n";
    if (digits[0] == '1') os << " " << v + 10;
    if (digits[1] == '1')
      for (int k = 0; k < std::max(ncon, 1); k++) os << " " << k;
    for (int u : adj[v]) {
      os << " " << u + 1;
      if (digits[2] == '1') os << " 7";
    }
    os << "\n";
  }
  return os.str();
}

// general: every edge as both (i, j) and (j, i); otherwise its lower-triangle
// entry. Either way a diagonal entry per vertex, which the graph leaves out.
std::string mtxText(int n, const EdgeList& edges, const std::string& field, const std::string& symmetry) {
  std::vector<std::pair<int, int>> entries;
  for (auto [u, v] : edges) {
    entries.push_back({std::max(u, v), std::min(u, v)});
    if (symmetry == "general") entries.push_back({std::min(u, v), std::max(u, v)});
  }
  for (int v = 0; v < n; v++) entries.push_back({v, v});
  const std::string value = field == "pattern"   ? ""
                            : field == "integer" ? " -3"
                            : field == "real"    ? " 2.5e-1"
                                                 : " 1 -0.5";
  std::ostringstream os;
  os << "%%MatrixMarket matrix coordinate " << field << " " << symmetry << "\n% written by the test\n%\n";
  os << n << " " << n << " " << entries.size() << "\n";
  for (auto [i, j] : entries) os << i + 1 << " " << j + 1 << value << "\n";
  return os.str();
}

// An edge list numbered from base (0 or 1), comments of both kinds, extra
// columns after the pairs, and the isolated last vertex named by a loop (which
// is no edge).
std::string edgesText(int n, const EdgeList& edges, int base, const std::string& extra) {
  std::ostringstream os;
  os << "# written by the test\n% another comment\n";
  for (auto [u, v] : edges) os << u + base << "\t" << v + base << extra << "\n";
  os << "\n" << n - 1 + base << " " << n - 1 + base << "\n";
  return os.str();
}

std::string gzipped(const std::string& text) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&zs, text.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

Graph read(const std::string& text, GraphFormat format = GraphFormat::automatic) {
  return readGraphText(text, "g", format, true, 64);
}

std::string errorOf(const std::string& text, GraphFormat format = GraphFormat::automatic) {
  try {
    read(text, format);
  } catch (const InputError& e) {
    return e.what();
  }
  return "<accepted>";
}

struct Written {
  std::string name;
  std::string text;
  GraphFormat format;
  int m;  // the graph's m: the header's, or the edges of a matrix
};

std::vector<Written> fixtureInAllFormats() {
  const int m = static_cast<int>(kEdges.size());
  std::vector<Written> w = {
      {"gr", graphText(kN, kEdges), GraphFormat::gr, m},
      {"dimacs edge", dimacsText(kN, kEdges, "edge"), GraphFormat::dimacs, m},
      {"dimacs col", dimacsText(kN, kEdges, "col"), GraphFormat::dimacs, m},
      {"metis", metisText(kN, kEdges, "", 0, false), GraphFormat::metis, m},
      {"metis without the last empty line", metisText(kN, kEdges, "", 0, true), GraphFormat::metis, m},
      {"metis edge weights", metisText(kN, kEdges, "1", 0, false), GraphFormat::metis, m},
      {"metis vertex weights", metisText(kN, kEdges, "010", 0, false), GraphFormat::metis, m},
      {"metis everything, 3 weights", metisText(kN, kEdges, "111", 3, true), GraphFormat::metis, m},
      {"metis sizes", metisText(kN, kEdges, "100", 0, false), GraphFormat::metis, m},
  };
  w.push_back({"edges from 0", edgesText(kN, kEdges, 0, ""), GraphFormat::edges, m});
  w.push_back({"edges from 1, networkx data", edgesText(kN, kEdges, 1, " {'weight': 1.5}"), GraphFormat::edges, m});
  w.push_back({"edges from 1, weights", edgesText(kN, kEdges, 1, " 7"), GraphFormat::edges, m});
  for (const char* field : {"pattern", "real", "integer", "complex"})
    for (const char* symmetry : {"general", "symmetric", "skew-symmetric", "hermitian"})
      w.push_back({std::string("mtx ") + field + " " + symmetry, mtxText(kN, kEdges, field, symmetry),
                   GraphFormat::mtx, m});
  return w;
}

TEST(Formats, EveryFormatReadsBackAsTheSameGraph) {
  const auto expected = adjacency(makeGraph(kN, kEdges));
  for (const auto& w : fixtureInAllFormats()) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(detectGraphFormat(w.text), w.format);
    for (GraphFormat f : {GraphFormat::automatic, w.format}) {
      Graph g = read(w.text, f);
      EXPECT_EQ(g.n, kN);
      EXPECT_EQ(g.m, w.m);
      EXPECT_EQ(adjacency(g), expected);
      ASSERT_NE(g.adjSets[0], nullptr);
      EXPECT_EQ(areNeighbours(0, 4, g), 1);
      EXPECT_EQ(areNeighbours(1, 4, g), 0);
    }
    // Compressed: the same graph, from a string, from a stream, and as two
    // gzip members one after the other.
    const std::string gz = gzipped(w.text);
    EXPECT_EQ(adjacency(read(gz)), expected);
    EXPECT_EQ(adjacency(read(gz, w.format)), expected);
    const size_t half = w.text.size() / 2;
    EXPECT_EQ(adjacency(read(gzipped(w.text.substr(0, half)) + gzipped(w.text.substr(half)))), expected);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(gz.data(), 1, gz.size(), f);
    std::rewind(f);
    EXPECT_EQ(adjacency(readGraph(f, "g.gz", GraphFormat::automatic, true, 64)), expected);
    std::fclose(f);
  }
}

TEST(Formats, GrStaysTheReaderOfToday) {
  // The same neighbour order and m as the .gr reader, repeats and loops kept.
  const std::string text = "c x\np tdp 4 9\n1 2\n2 1\n3 3\n1 2 4 1\n";
  Graph a = read(text);
  Graph b = lireGrapheFromString(text, "g", true, 64);
  ASSERT_EQ(a.n, b.n);
  EXPECT_EQ(a.m, 9);
  for (int v = 0; v < a.n; v++)
    EXPECT_TRUE(std::equal(a.neighbors[v], a.neighbors[v] + a.degree[v] + 1, b.neighbors[v])) << v;
}

// The neighbour lists as they are, in their order.
std::vector<std::vector<int>> lists(const Graph& g) {
  std::vector<std::vector<int>> a(static_cast<size_t>(g.n));
  for (int v = 0; v < g.n; v++) a[v].assign(g.neighbors[v], g.neighbors[v] + g.degree[v]);
  return a;
}

TEST(Formats, RepeatsAndLoopsAsTheGrReaderKeepsThem) {
  const EdgeList pairs = {{0, 1}, {1, 0}, {2, 2}, {0, 1}, {1, 2}};
  const auto gr = adjacency(makeGraph(3, pairs));
  // DIMACS: the .gr reader's very lists, in its order (so a seed gives the same run).
  EXPECT_EQ(lists(read(dimacsText(3, pairs, "edge"))), lists(makeGraph(3, pairs)));
  EXPECT_EQ(lists(read(dimacsText(kN, kEdges, "edge"))), lists(makeGraph(kN, kEdges)));
  // METIS: a loop once in its vertex's line, a repeated edge in both lines.
  EXPECT_EQ(adjacency(read("3 5\n2 2 2\n1 1 1 3\n3 2\n")), gr);
  // A matrix's graph has each edge once and no loop: repeated entries and
  // both triangles of a general matrix give one edge.
  Graph m = read("%%MatrixMarket matrix coordinate pattern general\n3 3 6\n1 2\n2 1\n3 3\n1 2\n2 3\n2 2\n");
  EXPECT_EQ(adjacency(m), (std::vector<std::vector<int>>{{1}, {0, 2}, {1}}));
  EXPECT_EQ(m.m, 2);
  EXPECT_EQ(m.degree, (std::vector<int>{1, 2, 1}));
}

TEST(Formats, EmptyAndEdgelessGraphs) {
  for (const std::string text :
       {"p edge 0 0\n", "0 0\n", "% c\n0 0\n\n\n", "%%MatrixMarket matrix coordinate real general\n0 0 0\n",
        "3 0\n", "3 0\n\n\n\n\n", "%%MatrixMarket matrix coordinate real symmetric\n3 3 2\n1 1 1\n3 3 1\n"}) {
    Graph g = read(text);
    for (int v = 0; v < g.n; v++) EXPECT_EQ(g.degree[v], 0) << text;
    EXPECT_EQ(g.n, text[0] == '3' || text.find("3 3") != std::string::npos ? 3 : 0) << text;
  }
}

TEST(Formats, DetectionFromTheContent) {
  const std::vector<std::pair<std::string, GraphFormat>> cases = {
      {"", GraphFormat::gr},
      {"c only a comment\n", GraphFormat::gr},
      {"p tdp 3 2\n1 2\n", GraphFormat::gr},
      {"c\n\n  p tw 3 2\n", GraphFormat::gr},
      {"p edge 3 2\n", GraphFormat::dimacs},
      {"c c\nc\np col 3 2\n", GraphFormat::dimacs},
      {"p edges 3 2\n", GraphFormat::gr},
      {"% metis\n3 2\n2\n", GraphFormat::metis},
      {"\n 12 7 011 2\n", GraphFormat::metis},
      {"%%MatrixMarket matrix coordinate real general\n", GraphFormat::mtx},
      {"%%matrixmarket MATRIX Coordinate pattern symmetric\n", GraphFormat::mtx},
      // The banner counts on the first line that is not blank, after a byte-order mark too.
      {"\n \r\n%%MatrixMarket matrix coordinate real general\n3 3 0\n", GraphFormat::mtx},
      {"\xEF\xBB\xBF%%MatrixMarket matrix coordinate real general\n3 3 0\n", GraphFormat::mtx},
      {"% x\n%%MatrixMarket matrix coordinate real general\n3 3 0\n", GraphFormat::metis},
      {"hello 3 2\n", GraphFormat::gr},
      // Blank lines and a byte-order mark before any header.
      {"\xEF\xBB\xBF\n\np edge 3 2\n", GraphFormat::dimacs},
      {"\xEF\xBB\xBFp tdp 3 2\n", GraphFormat::gr},
      {"\xEF\xBB\xBF" "3 1\n2\n1\n", GraphFormat::metis},
      // A header of another problem before "e" lines is DIMACS all the same.
      {"p edges 3 2\nc\ne 1 2\n", GraphFormat::dimacs},
      {"p edges 3 2\n1 2\n", GraphFormat::gr},
      // Signed counts are METIS's too.
      {"+4 3\n", GraphFormat::metis},
      {"-4 3\n", GraphFormat::metis},
      // METIS by its shape (a line of integers, at most n lines after it), an
      // edge list otherwise.
      {"4 4\n2 4\n1 3\n2 4\n1 3\n", GraphFormat::metis},
      {"3 1\n\n\n3\n", GraphFormat::metis},
      {"0 1\n0 2\n", GraphFormat::edges},
      {"1 2\n2 3\n3 4\n", GraphFormat::edges},
      {"3 1\n\n\n\n1 2\n", GraphFormat::edges},
      {"1 2 {}\n", GraphFormat::edges},
      {"1 2 0.5\n", GraphFormat::edges},
      {"# SNAP\n1 2\n", GraphFormat::edges},
  };
  for (const auto& [text, format] : cases) EXPECT_EQ(detectGraphFormat(text), format) << text;
}

TEST(Formats, ForcedFormatIsReadAsNamed) {
  // DIMACS read as .gr: the .gr reader's message on the 'e'.
  EXPECT_EQ(errorOf("p edge 3 1\ne 1 2\n", GraphFormat::gr), "g:2: 'e' is not a vertex number");
  // A .gr file read as DIMACS, METIS or a matrix.
  EXPECT_EQ(errorOf("p tdp 3 1\n1 2\n", GraphFormat::dimacs),
            "g:1: problem 'tdp' is not edge or col (expected: p edge <n> <m>)");
  EXPECT_EQ(errorOf("p tdp 3 1\n1 2\n", GraphFormat::metis), "g:1: vertex count 'p' is not an integer");
  EXPECT_EQ(errorOf("p tdp 3 1\n1 2\n", GraphFormat::mtx),
            "g:1: missing banner (expected: %%MatrixMarket matrix coordinate <field> <symmetry>)");
  // What detection would take for METIS, forced to be .gr: "3 1" are the
  // header's two words there, and gzip is still undone first.
  EXPECT_EQ(read(gzipped("3 1\n2 1\n"), GraphFormat::gr).n, 2);
  EXPECT_EQ(read("3 1\n2\n1\n", GraphFormat::metis).n, 3);
  EXPECT_EQ(errorOf("% only a comment\n", GraphFormat::metis), "g:1: missing header (expected: <n> <m> [fmt [ncon]])");
}

// What a METIS error says when the text would read as an edge list.
const std::string kEdgesHint =
    " [format metis assumed: the text has the shape of a METIS file; -format edges reads it as an edge list]";

TEST(Formats, BadInputsNameTheLine) {
  const std::string mm = "%%MatrixMarket matrix coordinate ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      // DIMACS
      {"p edge\n", "g:1: missing vertex count in the header"},
      {"p edge x 1\n", "g:1: vertex count 'x' is not an integer"},
      {"p edge 3 -1\n", "g:1: edge count -1 out of range 0..2147483647"},
      {"p edge 60000000 1\n", "g:1: vertex count 60000000 too large (at most 50000000)"},
      {"p edge 3 1 7\n", "g:1: unexpected '7' after the header"},
      {"c\np edge 3 2\nc\ne 1 2\n\ne 3 4\n", "g:6: vertex 4 out of range 1..3"},
      {"p edge 3 2\ne 1 2\n1 3\n", "g:3: unexpected '1' at the start of a line (expected: e <u> <v>)"},
      {"p edge 3 2\ne 1\n", "g:2: edge line with a single vertex (expected: e <u> <v>)"},
      {"p edge 3 2\ne\n", "g:2: edge line without its vertices (expected: e <u> <v>)"},
      {"p edge 3 2\ne 1 x\n", "g:2: 'x' is not a vertex number"},
      {"p edge 3 2\ne 1 2 3\n", "g:2: unexpected '3' after the edge"},
      {"p edge 3 2\ne 0 2\n", "g:2: vertex 0 out of range 1..3"},
      {"p edge 3 1\r\ne 1 99999999999999999999\r\n", "g:2: vertex 99999999999999999999 out of range 1..3"},
      // METIS
      {"3\n", "g:1: missing edge count in the header"},
      {"3 1 2\n", "g:1: fmt '2' is not up to three digits 0 or 1 (expected: <n> <m> [fmt [ncon]])" + kEdgesHint},
      {"3 1 0111\n", "g:1: fmt '0111' is not up to three digits 0 or 1 (expected: <n> <m> [fmt [ncon]])" + kEdgesHint},
      {"3 1 1 2\n", "g:1: ncon given, but fmt '1' has no vertex weights" + kEdgesHint},
      {"3 1 10 0\n", "g:1: ncon 0 out of range 1..2147483647" + kEdgesHint},
      {"3 1 10 2 5\n", "g:1: unexpected '5' after the header" + kEdgesHint},
      {"3 1\n2\n1 x\n", "g:3: 'x' is not a vertex number"},
      {"3 1\n2\n%\n1 4\n", "g:4: vertex 4 out of range 1..3"},
      {"3 1\n2\n\n\n", "g:2: vertex 1 lists 2 but vertex 2 does not list 1"},
      {"3 1\n\n1\n\n", "g:3: vertex 2 lists 1 but vertex 1 does not list 2"},
      {"3 2\n2 2\n1\n\n", "g:2: vertex 1 lists 2 more often than vertex 2 lists 1"},
      {"% c\n4 2\n%\n2\n1\n% x\n\n2\n", "g:8: vertex 4 lists 2 but vertex 2 does not list 4"},
      {"3 2\n2\n1 1\n\n", "g:3: vertex 2 lists 1 more often than vertex 1 lists 2"},
      {"3 1\n3\n", "g:2: vertex 1 lists 3 but the input ends before the line of vertex 3"},
      // Not METIS-shaped (more lines than n), and no edge list either (line 2):
      // METIS's error, found further on.
      {"2 1\n2\n1\n\n3\n",
       "g:5: more adjacency lines than the 2 vertices of the header [format metis assumed; as an edge list, line 2 "
       "fails: edge line with a single vertex (expected: <u> <v>)]"},
      {"3 1 1\n2\n1 5\n", "g:2: neighbour 2 without its edge weight"},
      {"3 1 1\n2 5\n1 w\n", "g:3: edge weight 'w' is not an integer"},
      {"3 1 11 2\n1 2 3 4\n1\n", "g:3: missing weight of vertex 2"},
      {"3 1 110\n1 2 3\n1\n", "g:3: missing weight of vertex 2"},
      {"3 1 100\nx 2\n", "g:2: size 'x' of vertex 1 is not an integer"},
      {"3 1 010\n1.5 2\n", "g:2: weight '1.5' of vertex 1 is not an integer"},
      // Matrix Market
      {"%%MatrixMarket\n", "g:1: incomplete banner (expected: %%MatrixMarket matrix coordinate <field> <symmetry>)"},
      {"%%MatrixMarket vector coordinate real general\n",
       "g:1: object 'vector' is not matrix (expected: %%MatrixMarket matrix coordinate <field> <symmetry>)"},
      {mm.substr(0, 22) + "array real general\n2 2\n1\n2\n3\n4\n",
       "g:1: the array format (a dense matrix) is not read: only coordinate (expected: %%MatrixMarket matrix "
       "coordinate <field> <symmetry>)"},
      {mm + "double general\n", "g:1: field 'double' is not pattern, real, integer or complex"},
      {mm + "real lower\n", "g:1: symmetry 'lower' is not general, symmetric, skew-symmetric or hermitian"},
      {mm + "real general extra\n", "g:1: unexpected 'extra' after the banner"},
      {mm + "real general\n% c\n", "g:2: missing size line (expected: <rows> <columns> <entries>)"},
      {mm + "real general\n%\n3 4 1\n1 2 1\n",
       "g:3: the matrix is 3 x 4, not square (its graph needs a square matrix)"},
      {mm + "real general\n3 3\n", "g:2: missing entry count in the size line"},
      {mm + "real general\n3 3 1 1\n", "g:2: unexpected '1' after the size line"},
      {mm + "real general\n3 3 2\n1 2 1\n% c\n4 1 1\n", "g:5: row 4 out of range 1..3"},
      {mm + "real general\n3 3 2\n1 2 1\n3 0 1\n", "g:4: column 0 out of range 1..3"},
      {mm + "pattern general\n3 3 1\nx 2\n", "g:3: 'x' is not a row number"},
      {mm + "pattern general\n3 3 1\n1\n", "g:3: entry without its column"},
      {mm + "real general\n3 3 1\n1 2\n", "g:3: entry without its value"},
      {mm + "real general\n3 3 1\n1 2 1..5\n", "g:3: value '1..5' is not a real number"},
      {mm + "integer general\n3 3 1\n1 2 1.5\n", "g:3: value '1.5' is not an integer"},
      {mm + "complex general\n3 3 1\n1 2 1.5\n", "g:3: entry without the imaginary part of its value"},
      {mm + "pattern general\n3 3 1\n1 2 1\n", "g:3: unexpected '1' after the entry"},
      {mm + "pattern general\n3 3 1\n1 2\n2 3\n", "g:4: more entries than the 1 of the size line"},
      {mm + "pattern general\n3 3 3\n1 2\n2 3\n\n", "g:5: the input ends after 2 of the 3 entries of the size line"},
      {mm + "pattern general\n60000000 60000000 0\n", "g:2: row count 60000000 too large (at most 50000000)"},
  };
  for (const auto& [text, expect] : cases) {
    EXPECT_EQ(errorOf(text), expect) << text;
    // Compressed, the same message about the same line.
    EXPECT_EQ(errorOf(gzipped(text)), expect) << text;
  }
}

// ---- edge lists ----

TEST(Formats, EdgeListsKeepTheFilesNumbering) {
  struct Case {
    const char* name;
    std::string text;
    GraphFormat format;
    int n;
    EdgeList edges;  // of the graph, 0-based
  };
  const std::vector<Case> cases = {
      // networkx's write_edgelist: from 0, a data dictionary per line.
      {"networkx", "0 1 {}\n1 2 {'weight': 1, 'color': 'red'}\n", GraphFormat::automatic, 3, {{0, 1}, {1, 2}}},
      // SNAP: '#' comments, tabs, both directions of an edge, from 1 here;
      // vertex 5, in a loop only, is there without an edge, 4 never named.
      {"SNAP", "# Directed graph\n# FromNodeId\tToNodeId\n1\t2\n2\t1\n2\t3\n5\t5\n", GraphFormat::automatic, 5,
       {{0, 1}, {1, 2}}},
      // Numbers never named are isolated vertices; from 1 the file's vertex v
      // is the graph's v - 1, from 0 its v.
      {"from 1", "3 7\n7 3 1.5\n", GraphFormat::edges, 7, {{2, 6}}},
      {"from 0", "3 7\n\n% c\n0 3\n", GraphFormat::edges, 8, {{3, 7}, {0, 3}}},
      {"no edge", "# nothing\n", GraphFormat::edges, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Graph g = read(c.text, c.format);
    EXPECT_EQ(g.n, c.n);
    EXPECT_EQ(g.m, static_cast<int>(c.edges.size()));
    EXPECT_EQ(lists(g), lists(makeGraph(c.n, c.edges))) << "each edge once, no loops";
  }
}

TEST(Formats, EdgeListErrorsNameTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1 2\n2 -3\n", "g:2: vertex -3 out of range 0..50000000"},
      {"1 2\n2 99999999999\n", "g:2: vertex 99999999999 out of range 0..50000000"},
      {"1 2\n2 50000001\n", "g:2: vertex 50000001 out of range 0..50000000"},
      {"1 50000000\n0 3\n", "g:1: vertices 0 to 50000000 are more than 50000000"},
      {"# c\n1 2\n3\n", "g:3: edge line with a single vertex (expected: <u> <v>)"},
      {"1 2\n2 x\n", "g:2: 'x' is not a vertex number"},
      {"1 2\nc 3\n", "g:2: 'c' is not a vertex number"},
      {std::string("1 2\n\0 3\n", 8), "g:2: '\\x00' is not a vertex number"},
  };
  for (const auto& [text, expect] : cases) EXPECT_EQ(errorOf(text, GraphFormat::edges), expect) << text;
  EXPECT_EQ(read("1 50000000\n", GraphFormat::edges).n, 50000000);
}

TEST(Formats, MetisOrEdgeListByTheShape) {
  // Both readings work: METIS (a 4-cycle), not the edge list with a loop at 4.
  Graph c4 = read("4 4\n2 4\n1 3\n2 4\n1 3\n");
  EXPECT_EQ(adjacency(c4), adjacency(makeGraph(4, cycleEdges(4))));
  EXPECT_EQ(read("+4 3\n2\n1 3\n2 4\n3\n").n, 4);
  // More lines than a METIS header's n: an edge list.
  EXPECT_EQ(adjacency(read("1 2\n2 3\n3 4\n")), adjacency(makeGraph(4, pathEdges(4))));
  EXPECT_EQ(read("0 1\n0 2\n").n, 3);
  // METIS-shaped: METIS's errors, even where the lines would read as an edge
  // list (vertex 5's list lacks 1; from 0), with the way to read an edge list.
  EXPECT_EQ(errorOf("5 6\n2 3\n1 3\n1 2 4\n3 5\n4 1\n"), "g:6: vertex 5 lists 1 but vertex 1 does not list 5" + kEdgesHint);
  EXPECT_EQ(errorOf("4 4\n1 3\n0 2\n1 3\n0 2\n"), "g:3: vertex 0 out of range 1..4" + kEdgesHint);
  EXPECT_EQ(read("4 4\n1 3\n0 2\n1 3\n0 2\n", GraphFormat::edges).n, 5);
  // A negative count: METIS's message, not another format's.
  EXPECT_EQ(errorOf("-4 3\n1 2\n"),
            "g:1: vertex count -4 out of range 0..2147483647 [format metis assumed; as an edge list, line 1 fails: "
            "vertex -4 out of range 0..50000000]");
  // Neither: the error of the reading that went further.
  EXPECT_EQ(errorOf("0 1\n0 2\n0 x\n"),
            "g:3: 'x' is not a vertex number [format edges assumed; as METIS, line 2 fails: more adjacency lines "
            "than the 0 vertices of the header]");
  // A '#' line is a line to METIS (past its n here), a comment to an edge list.
  EXPECT_EQ(detectGraphFormat("2 1\n0 1\n# c\nx 1\n"), GraphFormat::edges);
  EXPECT_EQ(errorOf("2 1\n0 1\n# c\nx 1\n"),
            "g:4: 'x' is not a vertex number [format edges assumed; as METIS, line 2 fails: vertex 0 out of range "
            "1..2]");
  // -format metis reads METIS only, as before.
  EXPECT_EQ(errorOf("0 1\n0 2\n", GraphFormat::metis), "g:2: more adjacency lines than the 0 vertices of the header");
}

TEST(Formats, HeadersAfterBlankLinesAndAByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  const auto path = adjacency(makeGraph(3, pathEdges(3)));
  const std::vector<std::pair<std::string, GraphFormat>> texts = {
      {"\n  \r\n%%MatrixMarket matrix coordinate pattern symmetric\n3 3 2\n2 1\n3 2\n", GraphFormat::mtx},
      {bom + "%%MatrixMarket matrix coordinate pattern symmetric\n3 3 2\n2 1\n3 2\n", GraphFormat::mtx},
      {bom + "\np edge 3 2\ne 1 2\ne 2 3\n", GraphFormat::dimacs},
      {bom + "c x\np tdp 3 2\n1 2\n2 3\n", GraphFormat::gr},
      {bom + "\n% x\n3 2\n2\n1 3\n2\n", GraphFormat::metis},
      {bom + "# x\n1 2\n2 3\n", GraphFormat::edges},
  };
  for (const auto& [text, format] : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(detectGraphFormat(text), format);
    EXPECT_EQ(adjacency(read(text)), path);
    EXPECT_EQ(adjacency(read(text, format)), path);
    EXPECT_EQ(adjacency(read(gzipped(text))), path);
  }
  EXPECT_EQ(errorOf("\n\n%%MatrixMarket matrix coordinate pattern symmetric extra\n"),
            "g:3: unexpected 'extra' after the banner");
}

TEST(Formats, TextShapedLikeAFormatIsRefusedAsThatFormat) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"c\np edges 3 2\ne 1 2\n",
       "g:2: problem 'edges' is not edge or col (expected: p edge <n> <m>) [format dimacs assumed: the line after "
       "the header starts with e]"},
      {"hello 3 2\n", "g:1: missing edge count in the header [format gr assumed: no other format starts with 'hello']"},
      {"c only\n\n", "g:1: missing header (expected: p tdp <n> <m>) [format gr assumed: the input holds only blank "
                     "lines and comments]"},
  };
  for (const auto& [text, expect] : cases) EXPECT_EQ(errorOf(text), expect) << text;
  // The .gr reader as established when named: any header words.
  EXPECT_EQ(read("p edges 3 2\n1 2\n", GraphFormat::gr).n, 3);
  EXPECT_EQ(errorOf("p edges 3 2\ne 1 2\n", GraphFormat::gr), "g:2: 'e' is not a vertex number");
  // Compressed data that is not read says what it is.
  const std::string twice = gzipped(gzipped("p tdp 1 0\n"));
  EXPECT_EQ(errorOf(twice), "g: gzip data inside the gzip data (compressed twice): decompress it once first");
  EXPECT_EQ(errorOf(twice, GraphFormat::gr), errorOf(twice));
  EXPECT_EQ(errorOf(std::string("\xfd" "7zXZ\0rest", 10)), "g: xz-compressed data: only gzip-compressed input is read");
  EXPECT_EQ(errorOf("BZh91AY&SY..."), "g: bzip2-compressed data: only gzip-compressed input is read");
  EXPECT_EQ(read("BZh x 1 0\n", GraphFormat::gr).n, 1);
}

// ---- text that is no graph ----

TEST(Formats, BlankRunsAndGzipBombsEndEarly) {
  // A three-vertex graph and 64 MiB of blanks, compressed to some 64 KB.
  const std::string graph = "p tdp 3 2\n1 2\n2 3\n";
  const std::string blanks(size_t(64) << 20, ' ');
  const std::string message = "g:4: more than 65536 blank characters in a row (not a graph file)";
  EXPECT_EQ(errorOf(gzipped(graph + blanks)), message);
  EXPECT_EQ(errorOf(graph + blanks.substr(0, 1000000) + "\n"), message);
  EXPECT_EQ(errorOf(graph + std::string(70000, '\n')), message);
  EXPECT_EQ(errorOf(graph + std::string(40000, '\n') + std::string(40000, ' ')), message);
  // Blanks broken by graph text or comments are no run.
  std::string spaced = graph;
  for (int k = 0; k < 2000; k++) spaced += std::string(60000, ' ') + "c\n";
  EXPECT_EQ(read(gzipped(spaced)).n, 3);
  // METIS's empty lines are vertices (no run), past its n lines they are not.
  EXPECT_EQ(read("100000 0\n" + std::string(100000, '\n')).n, 100000);
  EXPECT_EQ(errorOf("3 0\n" + std::string(70000, '\n')), "g:5:" + message.substr(4));
}

TEST(Formats, BadGzipData) {
  const std::string gz = gzipped(dimacsText(kN, kEdges, "edge"));
  EXPECT_EQ(errorOf(gz.substr(0, gz.size() - 5)), "g: truncated gzip data");
  EXPECT_EQ(errorOf(gz.substr(0, 2)), "g: truncated gzip data");
  std::string corrupt = gz;
  corrupt[gz.size() - 3] ^= 0x55;  // the length of the check trailer
  EXPECT_EQ(errorOf(corrupt).rfind("g: corrupt gzip data (", 0), 0u) << errorOf(corrupt);
  std::string bad = gz;
  bad[2] = 9;  // no such compression method
  EXPECT_EQ(errorOf(bad).rfind("g: corrupt gzip data (", 0), 0u) << errorOf(bad);
  EXPECT_EQ(errorOf(gz + "junk"), "g: unexpected data after the end of the gzip data");
}

// ---- the -format option ----

struct Parsed {
  CommandLine cl;
  std::string out, err;
};

std::string drain(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  appendStream(f, s);
  std::fclose(f);
  return s;
}

Parsed parse(const std::vector<const char*>& words) {
  std::vector<const char*> argv = {"ranvik"};
  argv.insert(argv.end(), words.begin(), words.end());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Parsed p;
  p.cl = parseCommandLine(static_cast<int>(argv.size()), argv.data(), 1, out, err);
  p.out = drain(out);
  p.err = drain(err);
  return p;
}

TEST(Formats, FormatOption) {
  EXPECT_EQ(parse({}).cl.format, GraphFormat::automatic);
  const std::vector<std::pair<const char*, GraphFormat>> names = {{"gr", GraphFormat::gr},
                                                                  {"dimacs", GraphFormat::dimacs},
                                                                  {"metis", GraphFormat::metis},
                                                                  {"mtx", GraphFormat::mtx},
                                                                  {"edges", GraphFormat::edges},
                                                                  {"auto", GraphFormat::automatic}};
  for (const auto& [name, format] : names) {
    Parsed p = parse({"-format", "mtx", "-format", name});
    EXPECT_EQ(p.cl.exitStatus, -1) << name;
    EXPECT_EQ(p.cl.format, format) << name;
    EXPECT_STREQ(graphFormatName(format), name);
  }
  const std::string usage = std::string(usageText) + "\n";
  const std::vector<std::pair<std::vector<const char*>, std::string>> bad = {
      {{"-format"}, "ranvik: option -format needs an argument\n"},
      {{"-format", "MTX"}, "ranvik: option -format: 'MTX' is not a format (auto, gr, dimacs, metis, mtx, edges)\n"},
      {{"-format", "gz"}, "ranvik: option -format: 'gz' is not a format (auto, gr, dimacs, metis, mtx, edges)\n"},
  };
  for (const auto& [words, message] : bad) {
    Parsed p = parse(words);
    EXPECT_EQ(p.cl.exitStatus, 2);
    EXPECT_EQ(p.out, usage);
    EXPECT_EQ(p.err, message);
  }
  EXPECT_NE(std::string(helpText).find("\n  -format <name> "), std::string::npos);
}

}  // namespace
