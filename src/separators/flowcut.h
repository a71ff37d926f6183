// Vertex separators of a vertex set by incremental maximum flow between two growing terminal sides.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "separators/tables.h"

struct Separator;

// Working memory of the flow engine, sized to the graph on first use and kept
// for the whole search. A vertex v has two states, 2v (in) and 2v + 1 (out),
// joined by an arc of capacity 1; the edges of the graph join out-states to
// in-states with unbounded capacity.
struct FlowCut {
  int n = 0;  // number of vertices the tables were made for

  // The set S of the current call in a numbering of its own: local ids 0 ..
  // |S|-1 in breadth-first order and its adjacency inside S, so that the states
  // of neighbouring vertices lie close in memory. Everything below that is
  // indexed by vertex or state uses local ids.
  //
  // The engine owns nodes, adj, sources and targets only. The other tables lie
  // for the length of a call on the tables its context hands it, which the
  // flush search works on too (see flowCutSeparator): parentF, parentB, queue,
  // local and glob on the record store; distS and distT on the two scratch
  // tables; cutS and cutT on the value store; off on the offsets table.
  int* local = nullptr;    // per graph vertex, its local id (valid for the vertices of S)
  int* glob = nullptr;     // per local id, the graph vertex
  int* off = nullptr;      // the neighbours in S of u are adj[off[u] .. off[u+1]-1], loops left out
  std::vector<int> adj;

  // What the searches read and write about a vertex and its two states (index
  // 0 the in-state 2u, 1 the out-state 2u + 1), in 28 bytes.
  struct Node {
    int reachS[2] = {0, 0};  // stamp at which the state joined the source side's reachable set R_s
    int reachT[2] = {0, 0};  // same for R_t, the states that reach the target side
    int pred = -1;           // vertex whose flow enters this one, -1 for none
    int succ = -1;           // vertex to which this one's flow goes, -1 for none
    int term = 0;            // 2 pair for a source terminal of the current pair, 2 pair + 1 for a target
  };
  std::vector<Node> nodes;   // per vertex
  int* parentF = nullptr;    // per state, the state from which the last forward search reached it (the tree of R_s)
  int* parentB = nullptr;    // same for the backward searches (the tree of R_t)
  int* queue = nullptr;      // states of the current search; the distance searches' queue too

  // A list of vertices on a lent table with room for every vertex of S.
  struct VertexList {
    int* data = nullptr;
    size_t count = 0;
    void push_back(int v) { data[count++] = v; }
    void clear() { count = 0; }
    size_t size() const { return count; }
    void resize(size_t k) { count = k; }
    int& operator[](size_t i) { return data[i]; }
  };

  // Per vertex.
  int* distS = nullptr;      // breadth-first distance from the first source, -1 unreached
  int* distT = nullptr;      // same from the first target
  VertexList cutS;           // vertices whose in-state is reachable from the sources (some stale)
  VertexList cutT;           // vertices whose out-state reaches the targets (some stale)
  std::vector<int> sources;  // terminal lists of the current pair
  std::vector<int> targets;

  int clock = 0;  // stamps of the reachable sets and of the pairs
  int pair = 0;   // stamp of the current (or last) terminal pair

  // Calls in the whole search, and those where a pair passed the cap.
  int calls = 0;
  int gaveUps = 0;

  // Counters of the last call (for tests and traces).
  int lastPairs = 0;  // terminal pairs that produced a candidate
  int lastFlow = 0;   // flow value at the end of the last pair
  bool lastGaveUp = false;  // a pair's flow passed the cap: the set is left to the flush search
};

// What the flow engine reads: the engines' common part, its own tables, and a
// table of at least n + 1 entries lent by its owner for the length of a call
// (the search lends its component search's queue: that search serves one call
// of the recursion at a time).
struct FlowContext : SeparatorEnv {
  FlowCut& flow;
  std::vector<int>& offsets;
};

// Separator score of the flow engine, the lower the better, for a split of a set
// of `total` vertices into sides lo <= hi and a separator of c vertices.
// mode 1 estimates the height the split leads to, c / (1 - sqrt(hi / total)):
// the separator plus a chain of separators of the larger side that shrink like
// the square root of the part they cut. mode 0 is (c + 1) / lo, the inverse of
// the flush search's default score, with sides below minSide put last.
double flowScore(int mode, int total, int lo, int hi, int c, int minSide);

// Searches a separator of S = list[0 .. count-1] (right after
// initializeNbNeighbors for the same S) with nbPairs terminal pairs and writes
// the best candidate by flowScore into result, with the tables' nbNInABCopy for
// its separator vertices. Returns 1 when a separation was
// recorded, 0 when no pair gave one (S has fewer than two vertices or is a
// clique) or when a pair's flow passed 6 log2 |S| (lastGaveUp; such sets, and
// the sets the recursion makes of them, are left to the flush search).
int flowCutSeparator(FlowContext& s, const int* list, int count, Separator& result, int nbPairs, int depth);

// Frees the tables (the call counters stay). The next call makes them again and
// behaves as it would have with them kept: every stamp it compares was set by
// itself. The improvement of a run calls no flow search, so a search drops them
// for its duration.
void releaseFlow(FlowCut& f);

// Checks the flow of the last pair against S (the set of the last call): every
// non-terminal vertex carries at most one unit, entering from pred and leaving
// to succ, both neighbours in S.
// Returns "" when consistent, else the first violation (tests call it).
std::string checkFlow(const FlowContext& s, const int* list, int count);
