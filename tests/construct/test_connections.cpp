// The greedy method's connection heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "construct/connections.h"
#include "core/graph.h"
#include "io/lire.h"
#include "core/utils.h"

using namespace ranvik::detail;

namespace {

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

// Drawing from an empty heap: the message users may match, whatever the module.
TEST(ConnectionHeapDeathTest, DrawFromAnEmptyHeap) {
  Graph g = makeGraph(3, {{0, 1}});
  ConnectionHeap ch;
  allocConnectionsHeap(ch, g);
  Rng rng;
  EXPECT_DEATH(vertexWithManyConnections(ch, rng),
               "ranvik: assertion failed in vertexWithManyConnections \\(src/graph\\): heap->n != 0\n");
}

}  // namespace
