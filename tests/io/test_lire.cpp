// The .gr reader: neighbour order, repeats, comments, errors with their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/types.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "core/graph.h"
#include "io/lire.h"
#include "core/utils.h"

using namespace ranvik::detail;

namespace {


// Parses a text held in memory under the source name "g.gr", which is why the expected error
// messages in these tests start with that name. Sets are on by default because several tests look
// into adjSets.
Graph readText(const std::string& text, bool withSets = true, int maxMemory = 64) {
  return lireGrapheFromString(text, "g.gr", withSets, maxMemory);
}


// Copies the row of v up to its -1, so it relies on the terminator and would run past the row
// without one. Vertices are counted from 0 here but from 1 in the text: "1 2" shows up as
// neighbour 1 of vertex 0.
std::vector<int> neighboursOf(const Graph& g, int v) {
  std::vector<int> r;
  const int* p = g.neighbors[v];
  while (*p != -1) r.push_back(*p++);
  return r;
}


// ---- reader ----

TEST(Reader, NeighboursInReverseInputOrderWithTerminator) {
  Graph g = readText("p tdp 5 3\n1 2\n1 3\n1 4\n");
  EXPECT_EQ(g.n, 5);
  EXPECT_EQ(g.m, 3);
  // The pairs 1 2, 1 3, 1 4 give vertex 0 the neighbours 1, 2, 3 in reading order; the row holds
  // them last read first.
  EXPECT_EQ(neighboursOf(g, 0), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(g.neighbors[0][3], -1);
  EXPECT_EQ(neighboursOf(g, 2), (std::vector<int>{0}));
  EXPECT_EQ(g.degree, (std::vector<int>{3, 1, 1, 1, 0}));
  // The vertex in no pair: only the terminator, an empty set.
  EXPECT_EQ(g.neighbors[4][0], -1);
  ASSERT_NE(g.adjSets[4], nullptr);
  EXPECT_EQ(setCardinality(g.adjSets[4]), 0u);
}

TEST(Reader, RepeatedPairsAndLoopsAreKeptAsGiven) {
  // Three of the pairs join vertices 1 and 2, in either direction, so both rows get three entries.
  // The loop 3 3 enters vertex 2 twice in its own row and counts 2 in its degree.
  Graph g = readText("p tdp 3 1\n1 2\n2 1\n3 3\n1 2\n");
  EXPECT_EQ(g.m, 1);  // the header's count, not the pairs read
  EXPECT_EQ(neighboursOf(g, 0), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(neighboursOf(g, 1), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(neighboursOf(g, 2), (std::vector<int>{2, 2}));
  EXPECT_EQ(g.degree, (std::vector<int>{3, 3, 2}));
  // A set holds a neighbour once however often the row repeats it: degree 3 goes with cardinality
  // 1. Code that takes the degree for the number of distinct neighbours is wrong on such input.
  EXPECT_EQ(setCardinality(g.adjSets[0]), 1u);
  EXPECT_EQ(setCardinality(g.adjSets[2]), 1u);
  EXPECT_EQ(areNeighbours(2, 2, g), 1);
  EXPECT_EQ(areNeighbours(0, 2, g), 0);
}

TEST(Reader, HeaderEdgeCountNeitherLimitsNorChecks) {
  // Six numbers on one line are three pairs: line ends do not separate edges, and the stated count
  // of 1 does not stop the reading after the first.
  Graph more = readText("p tdp 4 1\n1 2 2 3 3 4\n");
  EXPECT_EQ(more.m, 1);
  EXPECT_EQ(more.degree, (std::vector<int>{1, 2, 2, 1}));
  // A huge stated count must not cost memory in proportion.
  Graph huge = readText("p tdp 3 2000000000\n1 2\n");
  EXPECT_EQ(huge.m, 2000000000);
  EXPECT_EQ(huge.degree, (std::vector<int>{1, 1, 0}));
}

TEST(Reader, CommentLinesAreSkippedWherever) {
  const std::string text =
      "c leading comment\n"
      "   c indented 4 5\n"
      "p tdp\n"
      "c inside the header\n"
      "3 2\n"
      "1 2\n"
      "\tc 9 9 9\n"
      "\n"
      "2 3\r\n"
      "c last line without newline";
  Graph g = readText(text);
  EXPECT_EQ(g.n, 3);
  EXPECT_EQ(g.m, 2);
  EXPECT_EQ(g.degree, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(neighboursOf(g, 1), (std::vector<int>{2, 0}));
}

TEST(Reader, EmptyGraph) {
  // The second text states five edges for no vertices and is still accepted, since the edge count
  // is not checked against the pairs.
  for (const char* text : {"p tdp 0 0\n", "c none\np tdp 0 5"}) {
    Graph g = readText(text);
    EXPECT_EQ(g.n, 0);
    EXPECT_TRUE(g.neighbors.empty());
    EXPECT_TRUE(g.degree.empty());
    EXPECT_TRUE(g.adjSets.empty());
  }
}

TEST(Reader, MalformedInputNamesSourceAndLine) {
  struct Case {
    std::string text;
    std::string expect;  // full message, or its start when it ends with '*'
  };
  const std::vector<Case> cases = {
      {"", "g.gr:1: *"},
      {"c only a comment\n", "g.gr:*"},
      {"p tdp\n", "g.gr:1: *"},
      {"p tdp 3\n", "g.gr:1: *"},
      {"p tdp x 3\n", "g.gr:1: *"},
      {"p tdp 3 y\n1 2\n", "g.gr:1: *"},
      {"p tdp -1 0\n", "g.gr:1: *"},
      {"p tdp 3 -2\n", "g.gr:1: *"},
      {"p tdp 1000000000 1\n1 2\n", "g.gr:1: vertex count 1000000000 too large (at most 50000000)"},
      {"p tdp 10 2\nc\n\n1 2\nc x\n\n3 12\n", "g.gr:7: vertex 12 out of range 1..10"},
      {"p tdp 3 1\n0 1\n", "g.gr:2: vertex 0 out of range 1..3"},
      {"p tdp 3 1\n1 -1\n", "g.gr:2: vertex -1 out of range 1..3"},
      {"p tdp 0 1\n1 1\n", "g.gr:2: vertex 1 out of range 1..0"},
      {"p tdp 3 2\n1 2\n2 x\n1 3\n", "g.gr:3: *"},
      {"p tdp 3 2\n1 2\n2 c\n", "g.gr:3: *"},  // a 'c' inside a line is no comment
      {"p tdp 3 2\n1 2\n2.5 3\n", "g.gr:3: *"},
      {"p tdp 3 2\n1 2\n3\n", "g.gr:3: *"},
      {"p tdp 3 2\n1 2\n3\nc trailing\n", "g.gr:3: *"},
      {"p tdp 3 1\r\n1 2\r\n99999999999999999999 1\r\n", "g.gr:3: vertex 99999999999999999999 out of range 1..3"},
      // Counts beyond the int of their field are out of range, not malformed.
      {"p tdp 9223372036854775808 1\n", "g.gr:1: vertex count 9223372036854775808 out of range 0..2147483647"},
      {"p tdp 2147483648 1\n", "g.gr:1: vertex count 2147483648 out of range 0..2147483647"},
      {"p tdp -3 0\n", "g.gr:1: vertex count -3 out of range 0..2147483647"},
      {"p tdp 3 2147483648\n", "g.gr:1: edge count 2147483648 out of range 0..2147483647"},
      {"p tdp 3 -1\n", "g.gr:1: edge count -1 out of range 0..2147483647"},
      {"p tdp 3 1\n1 -99999999999\n", "g.gr:2: vertex -99999999999 out of range 1..3"},
      {"p tdp 3 1\n1 " + std::string(60, '7') + "\n", "g.gr:2: vertex " + std::string(40, '7') + "... out of range 1..3"},
      // A token is quoted printable: control bytes and a NUL escaped, cut after 40 characters.
      {"p tdp \x1b[31m 3\n", "g.gr:1: vertex count '\\x1b[31m' is not an integer"},
      {std::string("p tdp 3 1\n1 2\0x\n", 16), "g.gr:2: '2\\x00x' is not a vertex number"},
      {"p tdp 3 1\n1 " + std::string(1 << 20, 'y') + "\n", "g.gr:2: '" + std::string(40, 'y') + "...' is not a vertex number"},
  };
  for (const auto& c : cases) {
    try {
      readText(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const InputError& e) {
      std::string msg = e.what();
      if (c.expect.back() == '*') {
        std::string prefix = c.expect.substr(0, c.expect.size() - 1);
        EXPECT_EQ(msg.substr(0, prefix.size()), prefix) << c.text;
        // Past the prefix, more than three further characters are required, so a message of only a
        // name and a line number fails.
        EXPECT_GT(msg.size(), prefix.size() + 3) << "message says nothing: " << msg;
      } else {
        EXPECT_EQ(msg, c.expect) << c.text;
      }
    }
  }
}

TEST(Reader, ReadsAStream) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::string text = graphText(6, cycleEdges(6));
  std::fputs(text.c_str(), f);
  // The stream stands at its end after the writing; without the rewind the reader would meet no
  // text at all.
  std::rewind(f);
  Graph a = lireGraphe(f, "cycle.gr", true, 64);
  Graph b = readText(text);
  std::fclose(f);
  ASSERT_EQ(a.n, 6);
  for (int v = 0; v < 6; v++) EXPECT_EQ(neighboursOf(a, v), neighboursOf(b, v));

  std::FILE* bad = std::tmpfile();
  std::fputs("p tdp 2 1\n1 3\n", bad);
  std::rewind(bad);
  try {
    lireGraphe(bad, "bad.gr", true, 64);
    ADD_FAILURE() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), "bad.gr:2: vertex 3 out of range 1..2");
  }
  // The stream is still the caller's to close after an error, just as after a successful read
  // above.
  std::fclose(bad);
}

// A stream of the given text followed by limit bytes of filler (then its
// end), counting the bytes it gives.
struct Endless {
  std::string text;
  char filler;
  size_t limit;
  size_t given = 0;
};

// Read callback for fopencookie. It serves text first, then filler, and returns the number of
// bytes placed; once text.size() + limit bytes are given it returns 0, which stdio takes as end of
// file.
ssize_t readEndless(void* cookie, char* buf, size_t size) {
  auto* e = static_cast<Endless*>(cookie);
  size_t k = 0;
  for (; k < size && e->given < e->text.size() + e->limit; k++, e->given++)
    buf[k] = e->given < e->text.size() ? e->text[e->given] : e->filler;
  return static_cast<ssize_t>(k);
}

TEST(Reader, TextThatIsNoGraphEndsEarly) {
  // Input without end, a gigabyte here: the reading stops soon after what
  // tells that it is no graph, having held only a piece of it.
  std::string nuls;
  for (int k = 0; k < 40; k++) nuls += "\\x00";
  const struct {
    std::string text;
    char filler;
    std::string expect;
  } cases[] = {
      {"", '\0', "g.gr:1: word '" + nuls + "...' of more than 1048576 characters (not a graph file)"},
      {"p tdp 3 2\n1 2\n", ' ', "g.gr:3: more than 65536 blank characters in a row (not a graph file)"},
      {"p tdp 3 2\n1 2\n", '\n', "g.gr:3: more than 65536 blank characters in a row (not a graph file)"},
      {"c", 'c', "g.gr:1: more than 1048576 characters of comment or ignored columns on one line (not a graph file)"},
  };
  for (const auto& c : cases) {
    // The filler is finite, one gigabyte, so a reader that never gave up would still come to an
    // end and fail the checks below instead of hanging. The cookie points to e, which has to
    // outlive the stream.
    Endless e{c.text, c.filler, size_t(1) << 30};
    cookie_io_functions_t io{readEndless, nullptr, nullptr, nullptr};
    std::FILE* f = fopencookie(&e, "r", io);
    ASSERT_NE(f, nullptr);
    std::string message = "<accepted>";
    try {
      lireGraphe(f, "g.gr", true, 64);
    } catch (const InputError& error) {
      message = error.what();
    }
    std::fclose(f);
    EXPECT_EQ(message, c.expect);
    // The count includes what stdio has read ahead. The largest limit in the messages is 1048576
    // characters, so 8 MiB leaves room for buffering while staying far below the gigabyte on
    // offer.
    EXPECT_LT(e.given, size_t(8) << 20) << c.expect;
  }
}

TEST(Reader, EndlessCommentsBeforeTheHeader) {
  std::string text;
  while (text.size() <= (size_t(16) << 20)) text += "c a comment line\n";
  const std::string message = "g.gr:986897: no header in the first 16777216 bytes, only blank lines and comments (not a "
                              "graph file)";
  try {
    // A valid graph follows the comments, so their length alone is the cause of the refusal.
    readText(text + "p tdp 2 1\n1 2\n");
    ADD_FAILURE() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST(Reader, ByteOrderMarkBeforeTheText) {
  // The literal is split because "\xBF" followed directly by c would be read as one longer hex
  // escape. The comment right behind the mark shows that it still counts as starting its line.
  Graph g = readText("\xEF\xBB\xBF" "c comment\np tdp 2 1\n1 2\n");
  EXPECT_EQ(g.n, 2);
  EXPECT_EQ(neighboursOf(g, 0), (std::vector<int>{1}));
}

}  // namespace
