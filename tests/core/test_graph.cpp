// Graph input, the graph record, the adjacency test and the connection heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "core/graph.h"
#include "io/lire.h"
#include "core/utils.h"

namespace {

Graph readText(const std::string& text, bool withSets = true, int maxMemory = 64) {
  return lireGrapheFromString(text, "g.gr", withSets, maxMemory);
}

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
  Graph g = readText("p tdp 3 1\n1 2\n2 1\n3 3\n1 2\n");
  EXPECT_EQ(g.m, 1);  // the header's count, not the pairs read
  EXPECT_EQ(neighboursOf(g, 0), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(neighboursOf(g, 1), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(neighboursOf(g, 2), (std::vector<int>{2, 2}));
  EXPECT_EQ(g.degree, (std::vector<int>{3, 3, 2}));
  EXPECT_EQ(setCardinality(g.adjSets[0]), 1u);
  EXPECT_EQ(setCardinality(g.adjSets[2]), 1u);
  EXPECT_EQ(areNeighbours(2, 2, g), 1);
  EXPECT_EQ(areNeighbours(0, 2, g), 0);
}

TEST(Reader, HeaderEdgeCountNeitherLimitsNorChecks) {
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
  std::fclose(bad);
}

// ---- record: adjacency sets and the adjacency test ----

TEST(Record, AdjacencySetsMegabytes) {
  const std::vector<std::pair<int, int64_t>> cases = {
      {0, 0}, {127, 0}, {2943, 0}, {2944, 1}, {23423, 64}, {23424, 65}, {1 << 30, int64_t(1) << 37}};
  for (auto [n, mb] : cases) EXPECT_EQ(adjacencySetsMegabytes(n), mb) << n;
}

bool allSets(const Graph& g, bool present) {
  for (Set s : g.adjSets)
    if ((s != nullptr) != present) return false;
  return true;
}

TEST(Record, SetsOnlyWithinTheMemoryLimitAndNotForGreedy) {
  EdgeList e = {{0, 1}, {1, 2}, {5, 90}};
  Graph under = lireGrapheFromString(graphText(2943, e), "g", true, 0);
  EXPECT_TRUE(allSets(under, true));
  EXPECT_EQ(under.adjSets[2][1], static_cast<uint32_t>((2943 - 1) / 32 + 1));
  EXPECT_TRUE(setContains(under.adjSets[90], 5));
  Graph over = lireGrapheFromString(graphText(2944, e), "g", true, 0);
  EXPECT_TRUE(allSets(over, false));
  EXPECT_EQ(areNeighbours(5, 90, over), 1);
  EXPECT_EQ(areNeighbours(90, 1, over), 0);
  Graph greedy = lireGrapheFromString(graphText(100, e), "g", false, 64);
  EXPECT_TRUE(allSets(greedy, false));
  // Default limit: the first size without sets, cheap as long as it has no edges.
  Graph big = lireGrapheFromString("p tdp 23424 0\n", "g", true, 64);
  EXPECT_EQ(big.n, 23424);
  EXPECT_TRUE(allSets(big, false));
}

TEST(Record, AreNeighboursAgreesWithAndWithoutSets) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const int n = 40;
    // Random multigraph with repeats and loops, plus a hub so degrees differ widely.
    EdgeList e = randomEdges(n, 90, seed);
    for (int v = 1; v < n; v += 3) e.push_back({0, v});
    std::vector<std::vector<int>> adj(n, std::vector<int>(n, 0));
    for (auto [u, v] : e) adj[u][v] = adj[v][u] = 1;
    Graph with = makeGraph(n, e, true), without = makeGraph(n, e, false);
    ASSERT_TRUE(allSets(with, true));
    ASSERT_TRUE(allSets(without, false));
    for (int u = 0; u < n; u++) {
      std::set<int> distinct(with.neighbors[u], with.neighbors[u] + with.degree[u]);
      EXPECT_EQ(setCardinality(with.adjSets[u]), distinct.size());
      for (int v = 0; v < n; v++) {
        ASSERT_EQ(areNeighbours(u, v, with), adj[u][v]) << u << " " << v;
        ASSERT_EQ(areNeighbours(u, v, without), adj[u][v]) << u << " " << v;
      }
    }
  }
}

// ---- connection heap ----

void expectConHeapOrder(const ConnectionHeap& ch) {
  const Heap& h = ch.conHeap;
  for (int i = 0; i < h.n; i++) {
    ASSERT_EQ(h.ind[h.val[i]], i);
    if (i > 0) {
      ASSERT_LE(ch.nbN4Con[h.val[i]], ch.nbN4Con[h.val[(i - 1) / 2]]) << "position " << i;
    }
  }
}

// The vertices of count 0 are exactly the last nbUnconnectedVertices positions.
void expectZeroBlock(const ConnectionHeap& ch) {
  const Heap& h = ch.conHeap;
  ASSERT_LE(ch.nbUnconnectedVertices, h.n);
  for (int i = 0; i < h.n; i++)
    ASSERT_EQ(ch.nbN4Con[h.val[i]] == 0, i >= h.n - ch.nbUnconnectedVertices)
        << "position " << i << " count " << ch.nbN4Con[h.val[i]] << " block " << ch.nbUnconnectedVertices;
}

void expectExactTotals(const ConnectionHeap& ch) {
  const Heap& h = ch.conHeap;
  if (h.n == 0) return;
  int best = -1, at = 0;
  for (int i = 0; i < h.n; i++) {
    int c = ch.nbN4Con[h.val[i]];
    if (c > best) {
      best = c;
      at = 1;
    } else if (c == best) {
      at++;
    }
  }
  ASSERT_EQ(ch.maxNbN4Con, best);
  ASSERT_EQ(ch.nbMax4Con, at);
}

TEST(ConnectionHeap, InitOnARegularGraphDrawsFromEveryVertex) {
  Graph g = makeGraph(9, cycleEdges(9));
  ConnectionHeap ch;
  allocConnectionsHeap(ch, g);
  Rng rng;
  rng.seed(4);
  initConHeap(ch, g, rng);
  EXPECT_EQ(ch.conHeap.n, 9);
  EXPECT_EQ(ch.maxNbN4Con, 2);
  EXPECT_EQ(ch.nbMax4Con, 9);
  EXPECT_EQ(ch.nbUnconnectedVertices, 0);
  expectConHeapOrder(ch);
  std::set<int> drawn;
  for (int i = 0; i < 500; i++) drawn.insert(vertexWithManyConnections(ch, rng));
  EXPECT_EQ(drawn.size(), 9u);
}

TEST(ConnectionHeap, InitGathersIsolatedVerticesAtTheEnd) {
  // Vertices 6..9 are isolated; 5 has only a loop (count 2).
  EdgeList e = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {5, 5}};
  Graph g = makeGraph(10, e);
  ConnectionHeap ch;
  allocConnectionsHeap(ch, g);
  Rng rng;
  for (unsigned seed = 0; seed < 50; seed++) {
    rng.seed(seed);
    initConHeap(ch, g, rng);
    EXPECT_EQ(ch.nbUnconnectedVertices, 4);
    expectConHeapOrder(ch);
    expectZeroBlock(ch);
    expectExactTotals(ch);
    if (HasFatalFailure()) return;
  }
}

TEST(ConnectionHeap, CountMaxVisitsTheTopSubtreeOnly) {
  Graph g = makeGraph(4, {});
  ConnectionHeap ch;
  allocConnectionsHeap(ch, g);
  // Positions 0..3 hold vertices of counts 5, 5, 3, and 5 below the left one.
  ch.nbN4Con = {5, 5, 3, 5};
  Heap& h = ch.conHeap;
  for (int v = 0; v < 4; v++) heapJustAdd(v, h);
  ch.maxNbN4Con = 1;
  ch.nbMax4Con = 77;
  updateNbMaxConInHeap(ch);
  EXPECT_EQ(ch.maxNbN4Con, 5);
  EXPECT_EQ(ch.nbMax4Con, 3);
  Rng rng;
  rng.seed(8);
  std::set<int> drawn;
  for (int i = 0; i < 300; i++) drawn.insert(vertexWithManyConnections(ch, rng));
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2}));

  h.n = 0;
  updateNbMaxConInHeap(ch);
  EXPECT_EQ(ch.nbMax4Con, 0);
  EXPECT_EQ(ch.maxNbN4Con, 5);
}

TEST(ConnectionHeap, RemovalMovesNewlyIsolatedVerticesToTheEnd) {
  // 0 - 1, 0 - 2, 2 - 3, 2 - 4: removing 0 leaves 1 without connections.
  Graph g = makeGraph(5, {{0, 1}, {0, 2}, {2, 3}, {2, 4}});
  ConnectionHeap ch;
  allocConnectionsHeap(ch, g);
  Rng rng;
  rng.seed(1);
  initConHeap(ch, g, rng);
  Heap& h = ch.conHeap;
  heapRemove(0, h);
  EXPECT_EQ(updateHeapNbNAfterRemoval(ch, 0, g), 2);
  EXPECT_EQ(ch.nbUnconnectedVertices, 1);
  EXPECT_EQ(h.val[h.n - 1], 1);
  EXPECT_EQ(ch.nbN4Con[2], 2);
  expectConHeapOrder(ch);
  expectZeroBlock(ch);

  // The greedy method takes the block off, then removes 2: its entry for the
  // removed 0 still lowers 0's count but is not counted.
  h.ind[1] = -1;
  h.n--;
  ch.nbUnconnectedVertices = 0;
  heapRemove(2, h);
  EXPECT_EQ(updateHeapNbNAfterRemoval(ch, 2, g), 2);
  EXPECT_EQ(ch.nbN4Con[0], 1);
  EXPECT_EQ(ch.nbUnconnectedVertices, 2);
  EXPECT_EQ(h.n, 2);
  expectZeroBlock(ch);
}

TEST(ConnectionHeap, RebuildReportsCliqueBlocks) {
  // K4 on 0..3 (a triangle plus a vertex joined to all three), a 4-cycle on 4..7.
  EdgeList e = cliqueEdges(4);
  for (int i = 0; i < 4; i++) e.push_back({4 + i, 4 + (i + 1) % 4});
  Graph g = makeGraph(8, e);
  ConnectionHeap ch;
  allocConnectionsHeap(ch, g);
  Rng rng;
  initConHeap(ch, g, rng);
  Heap& h = ch.conHeap;
  for (int v = 0; v < 8; v++) h.valStore[v] = v;

  h.val = h.valStore.data() + 4;
  h.n = 4;
  EXPECT_EQ(rebuildConHeap(ch), 0);
  for (int v = 4; v < 8; v++) EXPECT_EQ(h.val[h.ind[v]], v);
  EXPECT_EQ(ch.maxNbN4Con, 2);
  EXPECT_EQ(ch.nbMax4Con, 4);
  EXPECT_EQ(ch.nbUnconnectedVertices, 0);

  h.val = h.valStore.data();
  h.n = 4;
  EXPECT_EQ(rebuildConHeap(ch), 1);
  EXPECT_EQ(ch.maxNbN4Con, 3);
  for (int v = 0; v < 4; v++) EXPECT_EQ(h.val[h.ind[v]], v);

  // A block with one isolated vertex is no clique and counts it.
  ch.nbN4Con[3] = 0;
  ch.nbN4Con[0] = ch.nbN4Con[1] = ch.nbN4Con[2] = 2;
  EXPECT_EQ(rebuildConHeap(ch), 0);
  EXPECT_EQ(ch.nbUnconnectedVertices, 1);
  EXPECT_EQ(ch.maxNbN4Con, 2);
  EXPECT_EQ(ch.nbMax4Con, 3);
  expectConHeapOrder(ch);
}

// Runs the greedy method's removal loop (isolated vertices taken off as the end
// block, then one vertex of many connections removed) and checks the counts, the
// heap, the end block and the totals after every removal.
void removeAll(const Graph& g, unsigned seed) {
  ConnectionHeap ch;
  allocConnectionsHeap(ch, g);
  Rng rng;
  rng.seed(seed);
  initConHeap(ch, g, rng);
  Heap& h = ch.conHeap;
  std::vector<bool> removed(g.n, false);
  // Exact for the vertices still in the heap; those taken off as isolated do not
  // lower anyone's count.
  auto expectCounts = [&] {
    for (int v = 0; v < g.n; v++) {
      if (removed[v]) continue;
      int live = 0;
      for (const int* p = g.neighbors[v]; *p != -1; p++) live += !removed[*p];
      ASSERT_EQ(ch.nbN4Con[v], live) << "vertex " << v;
    }
  };
  expectCounts();
  expectExactTotals(ch);
  expectZeroBlock(ch);
  while (h.n > 0) {
    for (int p = h.n - 1; p >= h.n - ch.nbUnconnectedVertices; p--) {
      int u = h.val[p];
      ASSERT_EQ(ch.nbN4Con[u], 0);
      h.ind[u] = -1;
      removed[u] = true;
    }
    h.n -= ch.nbUnconnectedVertices;
    ch.nbUnconnectedVertices = 0;
    if (h.n == 0) break;

    int u = vertexWithManyConnections(ch, rng);
    ASSERT_NE(h.ind[u], -1);
    ASSERT_TRUE(h.n == 1 || h.ind[u] < ch.nbMax4Con);
    heapRemove(u, h);
    if (ch.nbN4Con[u] == ch.maxNbN4Con && --ch.nbMax4Con == 0) updateNbMaxConInHeap(ch);
    int live = 0;
    for (const int* p = g.neighbors[u]; *p != -1; p++) live += h.ind[*p] != -1;
    bool loop = std::find(g.neighbors[u], g.neighbors[u] + g.degree[u], u) != g.neighbors[u] + g.degree[u];
    ASSERT_EQ(updateHeapNbNAfterRemoval(ch, u, g), live);
    // The count of the vertex just removed is still its number of live entries.
    if (!loop) {
      ASSERT_EQ(ch.nbN4Con[u], live);
    }
    if (ch.nbMax4Con == 0) updateNbMaxConInHeap(ch);
    removed[u] = true;

    expectCounts();
    expectConHeapOrder(ch);
    expectZeroBlock(ch);
    expectExactTotals(ch);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(std::count(removed.begin(), removed.end(), false), 0);
}

TEST(ConnectionHeap, GreedyRemovalKeepsEveryTotal) {
  struct Case {
    const char* name;
    int n;
    EdgeList edges;
  };
  std::vector<Case> cases = {
      {"path", 12, pathEdges(12)},
      {"star", 9, starEdges(8)},
      {"clique", 7, cliqueEdges(7)},
      {"grid", 20, gridEdges(4, 5)},
      {"bipartite", 9, completeBipartiteEdges(3, 6)},
      {"random multigraph", 50, randomEdges(50, 80, 5)},
      {"sparse with isolated", 60, randomEdges(60, 25, 6)},
  };
  for (const auto& c : cases) {
    Graph g = makeGraph(c.n, c.edges);
    for (unsigned seed = 1; seed <= 10; seed++) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      removeAll(g, seed);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
