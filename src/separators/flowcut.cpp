// Vertex separators of a vertex set by incremental maximum flow between two growing terminal sides.
//
// Every vertex has capacity 1, every edge unbounded capacity: a vertex v is an
// in-state and an out-state joined by an arc of capacity 1, and an edge u-w
// gives arcs from u's out-state to w's in-state and back. A flow is kept as
// pred/succ per vertex (each non-terminal vertex carries at most one unit).
//
// A terminal pair (s, t) starts the source side {s} and the target side {t}.
// After a maximum flow, the states reachable from the sources in the residual
// graph (R_s) give the source-side cut: the vertices whose in-state is in R_s
// and whose out-state is not form a separator C, the vertices with their
// out-state in R_s the side A. The states from which the targets can be reached
// (R_t) give the target-side cut the same way. The smaller side is then
// "pierced": one of its cut vertices becomes a terminal, preferably one whose
// out-state (in-state for the target side) does not reach the other side, so
// that no augmenting path opens, and among those the one farthest from the
// other side's first terminal. The flow is augmented again, and both cuts of
// every step are candidates: the sides grow, the flow (the cut size) grows.
//
// R_s only grows while the source side is pierced: an augmenting path from the
// new source can never pass through the old R_s, which has no residual arc
// leaving it, so the old R_s stays reachable. The failed search that ends an
// augmentation visits exactly what the new source adds to R_s. The other side's
// set can shrink when a path is augmented, and is then searched anew; that
// happens at most once per unit of flow, so a pair costs O(|C| (s + e)) for a
// final flow |C|, plus the scans of the cut lists, O(|C|) per step.
//
// Every state records the stamp of the step at which it joined R_s or R_t, so
// that the cut of any earlier step is rebuilt from the stamps: the best
// candidate is only written out when its history is about to be searched anew,
// when the next pair starts, or at the end.
//
// Each call first numbers S in breadth-first order and copies its adjacency
// inside S (one sweep): the searches of the pairs then run on compact arrays
// in which neighbours are mostly near each other, not on the graph's
// scattered ids, which on large sparse sets is what their cost is made of.
#include "separators/flowcut.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

#include "core/utils.h"
#include "separators/separation.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The work of a state taken from a search's queue, per arc and vertex of the
// set (rate measured on the shared graphs).
constexpr int64_t kStateNanos = 5;

struct Candidate {
  double cost = kInf;
  int hi = INT_MAX;
  int side = -1;  // 0 source-side cut, 1 target-side cut
  int stamp = 0;  // step of the candidate
  int epoch = 0;  // first stamp of the reachable set it was read from
  bool live = false;  // its reachable set still holds the stamps it was read from
};

class Engine {
 public:
  Engine(FlowContext& s, const int* list, int count, Separator& result)
      : s_(s), f_(s.flow), off_(s.flow.off), adj_(s.flow.adj.data()), list_(list), count_(count),
        res_(result), q_(s.flow.queue) {
    // A state's work grows with the arcs it scans: the set's mean degree.
    stateNanos_ = kStateNanos * (count + off_[count]) / std::max(1, count);
    const int64_t lo = static_cast<int64_t>(count) * s.cfg.ratioMin / 100;
    minSide_ = std::max<int64_t>(1, lo);
    // Every unit of flow costs about one sweep of the set, a flush-search run
    // about log |S| sweeps: a pair whose flow passes a few times log |S| (sets
    // of graphs with deep trees, whose separators are large) costs more than
    // the flush search would, and the set is left to it. A pair gives up at
    // a quarter of the cap already when none of its cuts has yet had a smaller
    // side of a fifth of the least separation size (ratioMin % of S): its cut
    // grows faster than its sides (a grid, an expander), and the rest of the
    // cap would cost three times as much for nothing (on the shared heur graphs
    // every pair that passes a quarter of the cap so unbalanced ends above it;
    // where the engine finds separators, the sides hold about a tenth of S by
    // then).
    flowCap_ = static_cast<int>(6.0 * std::log2(static_cast<double>(std::max(count, 2))));
  }

  // One terminal pair; false when no pair of terminals at distance 2 or more exists.
  bool runPair();
  // Writes the best candidate into the result; false when there is none.
  bool finish();

 private:
  bool isSrc(int v) const { return f_.nodes[v].term == srcTerm_; }
  bool isTgt(int v) const { return f_.nodes[v].term == tgtTerm_; }
  bool inRS(int st) const { return f_.nodes[st >> 1].reachS[st & 1] >= epochS_; }
  bool inRT(int st) const { return f_.nodes[st >> 1].reachT[st & 1] >= epochT_; }
  bool flowOn(int a, int b) const {
    return (isSrc(a) || f_.nodes[a].succ == b) && (isTgt(b) || f_.nodes[b].pred == a);
  }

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

  // Whether a cut of this pair so far has had a smaller side of at least a
  // fifth of the least side size of a separation.
  bool balancedSoFar() const;
  void consider(int side, int x, int y, int c);
  void evaluate();
  double lowerBound(int c) const;
  int choosePierce(int side);
  void materialize();
  void saveIfLive(int side);

  FlowContext& s_;
  FlowCut& f_;
  const int* off_;
  const int* adj_;
  const int* list_;
  int count_;
  Separator& res_;
  int64_t minSide_ = 1;

  int* q_;      // the search queue (f_.queue)
  int qn_ = 0;  // its length
  int epochS_ = 0, epochT_ = 0;
  int srcTerm_ = 0, tgtTerm_ = 0;  // the terminal marks of the current pair
  int inS_ = 0, outS_ = 0, inT_ = 0, outT_ = 0;
  Candidate best_;
  bool written_ = false;
  bool recomputing_ = false;  // a reachable set is being searched anew
  int flowCap_ = 0;           // largest flow a pair may reach
  int smallerSideMax_ = 0;    // the largest smaller side of the pair's cuts so far

 public:
  bool tooLarge_ = false;  // a pair passed flowCap_
  bool overdue_ = false;   // a pair ended by the hurried first tree's share of time
  int64_t steps_ = 0;      // states taken from the searches' queues since the last charge
  int64_t stateNanos_ = 0; // the work charged per state
};

// Breadth-first distances in S from `from`; returns a farthest vertex, ties at random.
int Engine::farthest(int from, int* dist) {
  std::fill(dist, dist + count_, -1);
  int* q = q_;
  int head = 0, tail = 0;
  q[tail++] = from;
  dist[from] = 0;
  int far = from, ties = 1;
  while (head < tail) {
    const int v = q[head++];
    for (int j = off_[v], e = off_[v + 1]; j < e; j++) {
      const int w = adj_[j];
      if (dist[w] != -1) continue;
      dist[w] = dist[v] + 1;
      q[tail++] = w;
      if (dist[w] > dist[far]) {
        far = w;
        ties = 1;
      } else if (dist[w] == dist[far] && s_.rnd(++ties) == 0) {
        far = w;
      }
    }
  }
  return far;
}

// A random source and a farthest target; when these are adjacent (the source
// sees all of its component), the source becomes a vertex farthest from the target.
bool Engine::chooseTerminals(int& s0, int& t0) {
  s0 = s_.rnd(count_);
  t0 = farthest(s0, f_.distS);
  if (f_.distS[t0] >= 2) {
    farthest(t0, f_.distT);
    return true;
  }
  const int s1 = farthest(t0, f_.distT);
  if (f_.distT[s1] < 2) return false;
  s0 = s1;
  farthest(s0, f_.distS);
  return true;
}

// ---------------------------------------------------------------- augmenting searches

// Forward: the residual arcs leaving each state of the queue, breadth-first.
// Returns the first target state reached (not while recomputing), else -1. A
// state reached by the search gets the current stamp at once, so the same test
// tells "in R_s" and "reached by this search"; a search that finds a path takes
// its stamps back (undoForward). The tables are read through local pointers:
// the stores of the search cannot then make the compiler reload them.
int Engine::searchForward() {
  FlowCut::Node* nodes = f_.nodes.data();
  int* parent = f_.parentF;
  int* q = q_;
  int tail = qn_;
  const int stamp = f_.clock, epoch = epochS_, src = srcTerm_, tgt = tgtTerm_;
  const bool recomputing = recomputing_;
  const int* off = off_;
  const int* adj = adj_;
  int found = -1;
  // Reaches state x from state from; true when x is a target state to stop at.
  auto reach = [&](int x, int from) {
    FlowCut::Node& nx = nodes[x >> 1];
    int& r = nx.reachS[x & 1];
    if (r >= epoch) return false;
    r = stamp;
    parent[x] = from;
    if (!recomputing && nx.term == tgt) {
      found = x;
      return true;
    }
    q[tail++] = x;
    return false;
  };
  for (int head = 0; head < tail; head++) {
    steps_++;
    const int st = q[head], v = st >> 1;
    const FlowCut::Node& nv = nodes[v];
    if (recomputing && nv.term == tgt) continue;
    bool stop = false;
    if (st & 1) {
      for (int j = off[v], e = off[v + 1]; j < e && !stop; j++) stop = reach(2 * adj[j], st);
      if (!stop && nv.term != src && nv.pred != -1) stop = reach(2 * v, st);
    } else {
      const int p = nv.pred;
      if (nv.term == src) {
        if (p != -1 && flowOn(p, v)) stop = reach(2 * p + 1, st);
      } else {
        stop = reach(p == -1 ? 2 * v + 1 : 2 * p + 1, st);
      }
    }
    if (stop) break;
  }
  qn_ = tail;
  return found;
}

// Backward: the residual arcs entering each state of the queue. Returns the
// first source state reached (not while recomputing), else -1.
int Engine::searchBackward() {
  FlowCut::Node* nodes = f_.nodes.data();
  int* parent = f_.parentB;
  int* q = q_;
  int tail = qn_;
  const int stamp = f_.clock, epoch = epochT_, src = srcTerm_, tgt = tgtTerm_;
  const bool recomputing = recomputing_;
  const int* off = off_;
  const int* adj = adj_;
  int found = -1;
  auto reach = [&](int x, int from) {
    FlowCut::Node& nx = nodes[x >> 1];
    int& r = nx.reachT[x & 1];
    if (r >= epoch) return false;
    r = stamp;
    parent[x] = from;
    if (!recomputing && nx.term == src) {
      found = x;
      return true;
    }
    q[tail++] = x;
    return false;
  };
  for (int head = 0; head < tail; head++) {
    steps_++;
    const int st = q[head], v = st >> 1;
    const FlowCut::Node& nv = nodes[v];
    if (recomputing && nv.term == src) continue;
    bool stop = false;
    if ((st & 1) == 0) {
      for (int j = off[v], e = off[v + 1]; j < e && !stop; j++) stop = reach(2 * adj[j] + 1, st);
      if (!stop && nv.term != tgt && nv.pred != -1) stop = reach(2 * v + 1, st);
    } else {
      const int q2 = nv.succ;
      if (nv.term == tgt) {
        if (q2 != -1 && flowOn(v, q2)) stop = reach(2 * q2, st);
      } else {
        stop = reach(q2 == -1 ? 2 * v : 2 * q2, st);
      }
    }
    if (stop) break;
  }
  qn_ = tail;
  return found;
}

// One unit of flow along the residual arc x -> y. The updates only clear what
// they own, so the arcs of a path can be applied in either order.
void Engine::applyArc(int x, int y) {
  const int a = x >> 1, b = y >> 1;
  if (a == b) return;  // an internal arc: the edge arcs around it say it all
  if (x & 1) {         // a's out-state to b's in-state: flow a -> b
    if (!isSrc(a)) f_.nodes[a].succ = b;
    if (!isTgt(b)) f_.nodes[b].pred = a;
  } else {  // a's in-state to b's out-state: cancels the flow b -> a
    if (f_.nodes[b].succ == a) f_.nodes[b].succ = -1;
    if (f_.nodes[a].pred == b) f_.nodes[a].pred = -1;
  }
}

// One unit along the tree path of a forward search from a start state to y.
void Engine::augmentForward(int y) {
  for (; f_.parentF[y] != -1; y = f_.parentF[y]) applyArc(f_.parentF[y], y);
}

// One unit along the tree path of a backward search from x to a start state.
void Engine::augmentBackward(int x) {
  for (; f_.parentB[x] != -1; x = f_.parentB[x]) applyArc(x, f_.parentB[x]);
}

// The states of the failed search that just ended join R_s (their stamps are set).
void Engine::commitSource() {
  for (int i = 0; i < qn_; i++) {
    const int st = q_[i];
    if (st & 1) {
      outS_++;
    } else {
      inS_++;
      f_.cutS.push_back(st >> 1);
    }
  }
}

void Engine::commitTarget() {
  for (int i = 0; i < qn_; i++) {
    const int st = q_[i];
    if (st & 1) {
      outT_++;
      f_.cutT.push_back(st >> 1);
    } else {
      inT_++;
    }
  }
}

// The stamps of a search that found a path: its states are not reachable sets'.
void Engine::undoForward(int found) {
  for (int i = 0; i < qn_; i++) f_.nodes[q_[i] >> 1].reachS[q_[i] & 1] = 0;
  f_.nodes[found >> 1].reachS[found & 1] = 0;
}

void Engine::undoBackward(int found) {
  for (int i = 0; i < qn_; i++) f_.nodes[q_[i] >> 1].reachT[q_[i] & 1] = 0;
  f_.nodes[found >> 1].reachT[found & 1] = 0;
}

void Engine::seedForward(int st) {
  f_.nodes[st >> 1].reachS[st & 1] = f_.clock;
  f_.parentF[st] = -1;
  q_[qn_++] = st;
}

void Engine::seedBackward(int st) {
  f_.nodes[st >> 1].reachT[st & 1] = f_.clock;
  f_.parentB[st] = -1;
  q_[qn_++] = st;
}

// Augments from the new source states until no path is left, then adds what
// they reach to R_s. Returns whether the flow grew.
bool Engine::growSource(int st1, int st2) {
  bool grew = false;
  for (;;) {
    qn_ = 0;
    for (int st : {st1, st2})
      if (st >= 0 && !inRS(st)) seedForward(st);
    const int found = searchForward();
    if (found < 0) break;
    augmentForward(found);
    undoForward(found);
    grew = true;
  }
  commitSource();
  return grew;
}

bool Engine::growTarget(int st1, int st2) {
  bool grew = false;
  for (;;) {
    qn_ = 0;
    for (int st : {st1, st2})
      if (st >= 0 && !inRT(st)) seedBackward(st);
    const int found = searchBackward();
    if (found < 0) break;
    augmentBackward(found);
    undoBackward(found);
    grew = true;
  }
  commitTarget();
  return grew;
}

// While the new source's out-state reaches the targets, one unit of flow goes
// along the tree of the target side's search to a target, and that side is
// searched anew; then what the new source reaches joins R_s.
void Engine::pierceSource(int v) {
  const int out = 2 * v + 1;
  for (;;) {
    const int from = inRT(out) ? out : inRT(out - 1) ? out - 1 : -1;
    if (from < 0) break;
    augmentBackward(from);
    recomputeTarget();
  }
  growSource(out, -1);
}

void Engine::pierceTarget(int v) {
  const int in = 2 * v;
  for (;;) {
    const int to = inRS(in) ? in : inRS(in + 1) ? in + 1 : -1;
    if (to < 0) break;
    augmentForward(to);
    recomputeSource();
  }
  growTarget(in, -1);
}

// R_s searched anew from all sources (after the flow changed on the target side).
void Engine::recomputeSource() {
  saveIfLive(0);
  epochS_ = ++f_.clock;
  inS_ = outS_ = 0;
  f_.cutS.clear();
  qn_ = 0;
  for (int v : f_.sources) {
    seedForward(2 * v);
    seedForward(2 * v + 1);
  }
  // A new target may still be reached (the flow is not yet maximum): its states
  // join R_s without being expanded, and show where the next path comes from.
  recomputing_ = true;
  searchForward();
  recomputing_ = false;
  commitSource();
}

void Engine::recomputeTarget() {
  saveIfLive(1);
  epochT_ = ++f_.clock;
  inT_ = outT_ = 0;
  f_.cutT.clear();
  qn_ = 0;
  for (int v : f_.targets) {
    seedBackward(2 * v);
    seedBackward(2 * v + 1);
  }
  recomputing_ = true;
  searchBackward();
  recomputing_ = false;
  commitTarget();
}

// ---------------------------------------------------------------- candidates

void Engine::consider(int side, int x, int y, int c) {
  const int lo = std::min(x, y), hi = std::max(x, y);
  if (lo < 1) return;
  const double cost = flowScore(s_.cfg.flowEval, count_, lo, hi, c, static_cast<int>(minSide_));
  if (cost < best_.cost || (cost == best_.cost && hi < best_.hi)) {
    best_.cost = cost;
    best_.hi = hi;
    best_.side = side;
    best_.stamp = f_.clock;
    best_.epoch = side == 0 ? epochS_ : epochT_;
    best_.live = true;
  }
}

void Engine::evaluate() {
  const int cS = inS_ - outS_, cT = outT_ - inT_;
  consider(0, outS_, count_ - outS_ - cS, cS);
  consider(1, inT_, count_ - inT_ - cT, cT);
  const int loS = std::min(outS_, count_ - outS_ - cS), loT = std::min(inT_, count_ - inT_ - cT);
  smallerSideMax_ = std::max(smallerSideMax_, std::max(loS, loT));
}

bool Engine::balancedSoFar() const { return 5 * static_cast<int64_t>(smallerSideMax_) >= minSide_; }

// No later candidate of the pair scores below this: the cut only grows, and
// the larger side holds at least half of what the cut leaves.
double Engine::lowerBound(int c) const {
  const int hi = (count_ - c + 1) / 2, lo = (count_ - c) / 2;
  if (lo < 1) return kInf;
  return flowScore(s_.cfg.flowEval, count_, lo, hi, c, 0);
}

// The cut vertex of the given side to pierce, or -1 when none can be: stale
// entries leave the list; vertices whose pierce opens no augmenting path come
// first, then those that are not next to a terminal of the other side (which
// would open a path of unbounded capacity); the farthest from the other side's
// first terminal, ties at random.
int Engine::choosePierce(int side) {
  FlowCut::VertexList& list = side == 0 ? f_.cutS : f_.cutT;
  const int* dist = side == 0 ? f_.distT : f_.distS;
  int bestFree = -1, tiesFree = 0, bestAug = -1, tiesAug = 0;
  size_t keep = 0;
  for (size_t i = 0; i < list.size(); i++) {
    const int v = list[i];
    const bool stale = side == 0 ? inRS(2 * v + 1) : inRT(2 * v);
    if (stale) continue;
    list[keep++] = v;
    const bool opens = side == 0 ? inRT(2 * v + 1) : inRS(2 * v);
    if (!opens) {
      if (bestFree == -1 || dist[v] > dist[bestFree]) {
        bestFree = v;
        tiesFree = 1;
      } else if (dist[v] == dist[bestFree] && s_.rnd(++tiesFree) == 0) {
        bestFree = v;
      }
    } else if (bestFree == -1 && (bestAug == -1 || dist[v] >= dist[bestAug])) {
      bool nextToTerminal = false;
      for (int j = off_[v], e = off_[v + 1]; j < e && !nextToTerminal; j++)
        nextToTerminal = side == 0 ? isTgt(adj_[j]) : isSrc(adj_[j]);
      if (nextToTerminal) continue;
      if (bestAug == -1 || dist[v] > dist[bestAug]) {
        bestAug = v;
        tiesAug = 1;
      } else if (s_.rnd(++tiesAug) == 0) {
        bestAug = v;
      }
    }
  }
  list.resize(keep);
  return bestFree != -1 ? bestFree : bestAug;
}

void Engine::materialize() {
  const int lo = best_.epoch, hi = best_.stamp;
  auto in = [lo, hi](int stamp) { return stamp >= lo && stamp <= hi; };
  res_.A.n = res_.B.n = res_.C.n = 0;
  for (int i = 0; i < count_; i++) {
    const int v = list_[i];
    const FlowCut::Node& nd = f_.nodes[f_.local[v]];
    Heap* h;
    if (best_.side == 0)
      h = in(nd.reachS[1]) ? &res_.A : in(nd.reachS[0]) ? &res_.C : &res_.B;
    else
      h = in(nd.reachT[0]) ? &res_.B : in(nd.reachT[1]) ? &res_.C : &res_.A;
    h->val[h->n++] = v;
  }
  written_ = true;
}

void Engine::saveIfLive(int side) {
  if (!best_.live || best_.side != side) return;
  materialize();
  best_.live = false;
}

// ---------------------------------------------------------------- one pair

bool Engine::runPair() {
  if (best_.live) {
    materialize();
    best_.live = false;
  }
  int s0, t0;
  if (!chooseTerminals(s0, t0)) return false;
  f_.pair = ++f_.clock;
  smallerSideMax_ = 0;
  srcTerm_ = 2 * f_.pair;
  tgtTerm_ = 2 * f_.pair + 1;
  for (int u = 0; u < count_; u++) f_.nodes[u].pred = f_.nodes[u].succ = -1;
  f_.sources.assign(1, s0);
  f_.targets.assign(1, t0);
  f_.nodes[s0].term = srcTerm_;
  f_.nodes[t0].term = tgtTerm_;

  epochS_ = ++f_.clock;
  inS_ = outS_ = 0;
  f_.cutS.clear();
  growSource(2 * s0, 2 * s0 + 1);
  epochT_ = ++f_.clock;
  inT_ = outT_ = 0;
  f_.cutT.clear();
  growTarget(2 * t0, 2 * t0 + 1);  // the flow is maximum: nothing to augment

  for (;;) {
    s_.clock.charge(steps_ * stateNanos_);
    steps_ = 0;
    if (s_.stop.stopped()) break;
    if (s_.stop.overdue()) {
      overdue_ = true;
      break;
    }
    evaluate();
    const int flow = inS_ - outS_;
    f_.lastFlow = flow;
    if (flow > flowCap_ || (s_.cfg.flowEarlyGiveUp != 0 && 4 * flow > flowCap_ && !balancedSoFar())) {
      tooLarge_ = true;
      break;
    }
    if (2 * static_cast<int64_t>(std::min(outS_, inT_)) >= count_ - flow) break;
    if (lowerBound(flow) >= best_.cost) break;
    int side = outS_ <= inT_ ? 0 : 1;
    int v = choosePierce(side);
    if (v < 0) {
      side = 1 - side;
      v = choosePierce(side);
      if (v < 0) break;
    }
    f_.clock++;
    if (side == 0) {
      f_.nodes[v].term = srcTerm_;
      f_.sources.push_back(v);
      pierceSource(v);
    } else {
      f_.nodes[v].term = tgtTerm_;
      f_.targets.push_back(v);
      pierceTarget(v);
    }
  }
  return true;
}

bool Engine::finish() {
  if (best_.live) materialize();
  if (!written_) return false;
  // Each separator vertex's neighbours in A and B: the sort keys of its chain.
  // The distance table is free by now and records which vertices are in C.
  int* inC = f_.distS;
  for (int u = 0; u < count_; u++) inC[u] = 0;
  for (int i = 0; i < res_.C.n; i++) inC[f_.local[res_.C.val[i]]] = 1;
  int* inAB = s_.tables.nbNInABCopy.data();
  for (int i = 0; i < res_.C.n; i++) {
    const int v = res_.C.val[i], u = f_.local[v];
    int k = 0;
    for (int j = off_[u], e = off_[u + 1]; j < e; j++) k += inC[adj_[j]] == 0;
    inAB[v] = k;
  }
  return true;
}

void prepare(FlowCut& f, const Graph& g) {
  const int n = g.n;
  if (f.n != n) {
    const size_t vertices = static_cast<size_t>(n);
    size_t entries = 0;
    for (int v = 0; v < n; v++) entries += static_cast<size_t>(g.degree[v]);
    f.n = n;
    f.adj.assign(entries, 0);
    f.nodes.assign(vertices, FlowCut::Node{});
    f.clock = f.pair = 0;
  }
  // Stamps only grow (terminal marks are twice the pair stamp); long before
  // they could overflow, everything starts again.
  if (f.clock > INT_MAX / 4) {
    for (FlowCut::Node& x : f.nodes) x = FlowCut::Node{};
    f.clock = f.pair = 0;
  }
}

// Numbers S = list[0 .. count-1] breadth-first (component after component, in
// the order of the list) and copies its adjacency inside S in local ids.
void numberSet(FlowCut& f, const Graph& g, const int* nbS, const int* list, int count) {
  int* local = f.local;
  int* glob = f.glob;
  for (int i = 0; i < count; i++) local[list[i]] = -1;
  int next = 0;
  for (int i = 0; i < count; i++) {
    if (local[list[i]] != -1) continue;
    local[list[i]] = next;
    glob[next++] = list[i];
    for (int head = next - 1; head < next; head++) {
      const int v = glob[head];
      const int* nb = g.neighbors[v];
      for (int j = 0, e = nbS[v]; j < e; j++)
        if (local[nb[j]] == -1) {
          local[nb[j]] = next;
          glob[next++] = nb[j];
        }
    }
  }
  int* off = f.off;
  int* adj = f.adj.data();
  int k = 0;
  for (int u = 0; u < count; u++) {
    off[u] = k;
    const int v = glob[u];
    const int* nb = g.neighbors[v];
    for (int j = 0, e = nbS[v]; j < e; j++)
      if (nb[j] != v) adj[k++] = local[nb[j]];
  }
  off[count] = k;
}

}  // namespace

double flowScore(int mode, int total, int lo, int hi, int c, int minSide) {
  if (lo < 1 || total <= 0) return kInf;
  if (mode == 0) {
    const double r = static_cast<double>(c + 1) / lo;
    return lo < minSide ? 1e9 + r : r;
  }
  const double shrink = 1.0 - std::sqrt(static_cast<double>(hi) / total);
  return shrink > 0.0 ? c / shrink : kInf;
}

int flowCutSeparator(FlowContext& s, const int* list, int count, Separator& result, int nbPairs, int depth) {
  FlowCut& f = s.flow;
  f.lastPairs = 0;
  f.lastFlow = 0;
  f.lastGaveUp = false;
  if (count < 2) return 0;
  f.calls++;
  prepare(f, s.g);
  // The shared tables: the flush search too fills the entries it reads for each
  // set it works on, so what the flow engine leaves in them is never read. The
  // record store gives 8n entries: the per-state tables and the two numberings;
  // the value store gives the cut lists.
  SeparatorTables& t = s.tables;
  RV_ASSERT(t.n == s.g.n && s.offsets.size() > static_cast<size_t>(s.g.n), "flowCutSeparator",
            "src/separators/flowcut", "tables made for the graph");
  ensureValueStore(t);
  const size_t vertices = static_cast<size_t>(s.g.n);
  const size_t states = 2 * vertices;
  f.parentF = t.records;
  f.parentB = f.parentF + states;
  f.queue = f.parentB + states;
  f.local = f.queue + states;
  f.glob = f.local + vertices;
  f.distS = t.scratchA.data();
  f.distT = t.scratchB.data();
  // A cut list holds each vertex of S at most once between two clears.
  f.cutS.data = t.valueStore.data();
  f.cutT.data = f.cutS.data + vertices;
  f.off = s.offsets.data();
  numberSet(f, s.g, t.nbNeighborsInS.data(), list, count);
  Engine engine(s, list, count, result);
  const int pairs = std::max(1, nbPairs);
  // The processor clock is a system call: read only when a pair may follow.
  const int64_t start = pairs > 1 ? s.clock.now() : 0;
  for (int p = 0; p < pairs; p++) {
    if (engine.runPair()) f.lastPairs++;
    if (s.stop.stopped()) break;
    // A first pair ended by the hurry has no balanced cut to offer: the set
    // and its subtree go to the flush search as when the flow passes the cap.
    if (engine.tooLarge_ || (engine.overdue_ && p == 0)) {
      s.clock.charge(engine.steps_ * engine.stateNanos_);
      f.lastGaveUp = true;
      f.gaveUps++;
      return 0;
    }
    if (p + 1 == pairs || engine.overdue_) break;
    // The same time rules as the flush search: a budget per search that shrinks
    // with the depth, and no run finished past the time limit once a tree exists.
    const uint64_t elapsed = static_cast<uint64_t>(s.clock.now() - start) / 1000000;
    const int budget = s.cfg.maxTimeSeparation / (depth + 1);
    if (elapsed > static_cast<uint64_t>(static_cast<int64_t>(budget))) break;
    if (s.stop.treeExists() && s.stop.pastTimeLimit()) {
      s.stop.stop();
      break;
    }
  }
  s.clock.charge(engine.steps_ * engine.stateNanos_);
  return engine.finish() ? 1 : 0;
}

void releaseFlow(FlowCut& f) {
  FlowCut fresh;
  fresh.calls = f.calls;
  fresh.gaveUps = f.gaveUps;
  fresh.lastPairs = f.lastPairs;
  fresh.lastFlow = f.lastFlow;
  fresh.lastGaveUp = f.lastGaveUp;
  f = std::move(fresh);
}

std::string checkFlow(const FlowContext& s, const int* list, int count) {
  const FlowCut& f = s.flow;
  auto isSrc = [&](int v) { return f.nodes[v].term == 2 * f.pair; };
  auto isTgt = [&](int v) { return f.nodes[v].term == 2 * f.pair + 1; };
  auto adjacentInS = [&](int v, int u) {
    const int* nb = s.g.neighbors[v];
    for (int j = 0, e = s.tables.nbNeighborsInS[v]; j < e; j++)
      if (nb[j] == u) return true;
    return false;
  };
  if (f.n != s.g.n) return count < 2 ? "" : "no call on this graph";
  for (int i = 0; i < count; i++) {
    const int v = list[i], u = f.local[v];
    if (u < 0 || u >= count || f.glob[u] != v) return "vertex " + std::to_string(v) + ": not in the last set";
  }
  for (int i = 0; i < count; i++) {
    const int v = list[i], u = f.local[v];
    if (isSrc(u) || isTgt(u)) continue;
    const int p = f.nodes[u].pred, q = f.nodes[u].succ;
    const std::string name = "vertex " + std::to_string(v);
    if ((p == -1) != (q == -1)) return name + ": flow enters without leaving or leaves without entering";
    if (p == -1) continue;
    if (p < 0 || p >= count || q < 0 || q >= count) return name + ": flow from or to outside S";
    const int pv = f.glob[p], qv = f.glob[q];
    if (pv == v || qv == v || !adjacentInS(v, pv) || !adjacentInS(v, qv)) return name + ": flow along a non-edge";
    if (!isSrc(p) && f.nodes[p].succ != u) return name + ": its pred does not send to it";
    if (!isTgt(q) && f.nodes[q].pred != u) return name + ": its succ does not receive from it";
  }
  return "";
}
