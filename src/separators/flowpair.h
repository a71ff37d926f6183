// The incremental maximum flow of the flow engine's terminal pairs: its tables
// and its augmenting searches.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/utils.h"

namespace ranvik::detail {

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
  // Per local id, the vertex's weight, or null when the vertices are not
  // weighed (on the value store's last third; see SeparatorEnv::weight).
  int* weight = nullptr;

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

// The flow between the terminal sides of one pair after another, on a set S
// of count vertices numbered in f (local ids, adjacency off and adj), with the
// reachable sets R_s and R_t of its residual graph and the cuts they give.
// Every state records the stamp at which it joined R_s or R_t, so that the cut
// of an earlier step can be read back from the stamps until that side is
// searched anew.
class FlowPair {
 public:
  // Called with a side (0 the sources', 1 the targets') just before its
  // reachable set is searched anew, which overwrites its stamps.
  using ResearchHook = void (*)(void* owner, int side);

  FlowPair(FlowCut& f, int count, Rng& rng, ResearchHook beforeResearch, void* owner)
      : f_(f), off_(f.off), adj_(f.adj.data()), count_(count), q_(f.queue), rng_(rng), hook_(beforeResearch),
        owner_(owner) {}

  // Starts a new pair: a random source, a farthest target, the maximum flow
  // between them and both reachable sets. False when no two vertices of S lie
  // at distance 2 or more (every vertex sees all of its component).
  bool start();
  // Makes v a terminal of the given side (0 source, 1 target) and the flow
  // maximum again; both reachable sets then hold the new step's cuts. Once the
  // flow passes the cap (setFlowCap), the pierce ends at once instead, with
  // overCap() true: the flow is then not maximum and the pair must end.
  void pierce(int side, int v);
  // The flow past which a pierce stops augmenting: a pair whose flow passes it
  // is of no use to its caller, and a single pierce can open hundreds of paths
  // on a dense set, each followed by a search of a whole reachable set.
  void setFlowCap(int cap) { flowCap_ = cap; }
  bool overCap() const { return overCap_; }

  bool isSrc(int v) const { return f_.nodes[v].term == srcTerm_; }
  bool isTgt(int v) const { return f_.nodes[v].term == tgtTerm_; }
  bool inRS(int st) const { return f_.nodes[st >> 1].reachS[st & 1] >= epochS_; }
  bool inRT(int st) const { return f_.nodes[st >> 1].reachT[st & 1] >= epochT_; }
  // The first stamps of the current R_s and R_t.
  int epochS() const { return epochS_; }
  int epochT() const { return epochT_; }
  // R_s holds inS() in-states and outS() out-states: its cut has inS() - outS()
  // vertices and cuts off outS(); R_t holds outT() out-states and inT() in-states.
  int inS() const { return inS_; }
  int outS() const { return outS_; }
  int inT() const { return inT_; }
  int outT() const { return outT_; }
  // The same counts weighed (the vertices' weights summed; the counts when not weighed).
  int weightInS() const { return f_.weight != nullptr ? wInS_ : inS_; }
  int weightOutS() const { return f_.weight != nullptr ? wOutS_ : outS_; }
  int weightInT() const { return f_.weight != nullptr ? wInT_ : inT_; }
  int weightOutT() const { return f_.weight != nullptr ? wOutT_ : outT_; }
  // States taken from the searches' queues since the last call.
  int64_t takeSteps() {
    const int64_t k = steps_;
    steps_ = 0;
    return k;
  }

 private:
  bool flowOn(int a, int b) const {
    return (isSrc(a) || f_.nodes[a].succ == b) && (isTgt(b) || f_.nodes[b].pred == a);
  }
  int rnd(int k) { return rng_.draw() % k; }

  int farthest(int from, int* dist);
  bool chooseTerminals(int& s0, int& t0);

  int searchForward();
  int searchBackward();
  void applyArc(int x, int y);
  void augmentForward(int found);
  void augmentBackward(int found);
  void seedForward(int st);
  void seedBackward(int st);
  void undoForward(int found);
  void undoBackward(int found);
  bool growSource(int st1, int st2);
  bool growTarget(int st1, int st2);
  void commitSource();
  void commitTarget();
  void recomputeSource();
  void pierceSource(int v);
  void pierceTarget(int v);
  void recomputeTarget();

  FlowCut& f_;
  const int* off_;
  const int* adj_;
  int count_;
  int* q_;      // the search queue (f_.queue)
  int qn_ = 0;  // its length
  Rng& rng_;
  ResearchHook hook_;
  void* owner_;
  int epochS_ = 0, epochT_ = 0;
  int srcTerm_ = 0, tgtTerm_ = 0;  // the terminal marks of the current pair
  int inS_ = 0, outS_ = 0, inT_ = 0, outT_ = 0;
  int wInS_ = 0, wOutS_ = 0, wInT_ = 0, wOutT_ = 0;  // kept only when weighed
  bool recomputing_ = false;  // a reachable set is being searched anew
  int flowCap_ = INT_MAX;
  bool overCap_ = false;  // a pierce passed flowCap_
  int64_t steps_ = 0;
};

}  // namespace ranvik::detail
