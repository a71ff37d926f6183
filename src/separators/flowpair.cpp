// The incremental maximum flow of the flow engine's terminal pairs.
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
#include "separators/flowpair.h"

#include <algorithm>
#include <initializer_list>

namespace ranvik::detail {

// Breadth-first distances in S from `from`; returns a farthest vertex, ties at random.
int FlowPair::farthest(int from, int* dist) {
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
      } else if (dist[w] == dist[far] && rnd(++ties) == 0) {
        far = w;
      }
    }
  }
  return far;
}

// A random source and a farthest target; when these are adjacent (the source
// sees all of its component), the source becomes a vertex farthest from the target.
bool FlowPair::chooseTerminals(int& s0, int& t0) {
  s0 = rnd(count_);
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
int FlowPair::searchForward() {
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
int FlowPair::searchBackward() {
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
void FlowPair::applyArc(int x, int y) {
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
void FlowPair::augmentForward(int y) {
  for (; f_.parentF[y] != -1; y = f_.parentF[y]) applyArc(f_.parentF[y], y);
}

// One unit along the tree path of a backward search from x to a start state.
void FlowPair::augmentBackward(int x) {
  for (; f_.parentB[x] != -1; x = f_.parentB[x]) applyArc(x, f_.parentB[x]);
}

// The states of the failed search that just ended join R_s (their stamps are set).
void FlowPair::commitSource() {
  for (int i = 0; i < qn_; i++) {
    const int st = q_[i];
    if (st & 1) {
      outS_++;
    } else {
      inS_++;
      f_.cutS.push_back(st >> 1);
    }
  }
  if (f_.weight != nullptr)
    for (int i = 0; i < qn_; i++) (q_[i] & 1 ? wOutS_ : wInS_) += f_.weight[q_[i] >> 1];
}

void FlowPair::commitTarget() {
  for (int i = 0; i < qn_; i++) {
    const int st = q_[i];
    if (st & 1) {
      outT_++;
      f_.cutT.push_back(st >> 1);
    } else {
      inT_++;
    }
  }
  if (f_.weight != nullptr)
    for (int i = 0; i < qn_; i++) (q_[i] & 1 ? wOutT_ : wInT_) += f_.weight[q_[i] >> 1];
}

// The stamps of a search that found a path: its states are not reachable sets'.
void FlowPair::undoForward(int found) {
  for (int i = 0; i < qn_; i++) f_.nodes[q_[i] >> 1].reachS[q_[i] & 1] = 0;
  f_.nodes[found >> 1].reachS[found & 1] = 0;
}

void FlowPair::undoBackward(int found) {
  for (int i = 0; i < qn_; i++) f_.nodes[q_[i] >> 1].reachT[q_[i] & 1] = 0;
  f_.nodes[found >> 1].reachT[found & 1] = 0;
}

void FlowPair::seedForward(int st) {
  f_.nodes[st >> 1].reachS[st & 1] = f_.clock;
  f_.parentF[st] = -1;
  q_[qn_++] = st;
}

void FlowPair::seedBackward(int st) {
  f_.nodes[st >> 1].reachT[st & 1] = f_.clock;
  f_.parentB[st] = -1;
  q_[qn_++] = st;
}

// Augments from the new source states until no path is left, then adds what
// they reach to R_s. Returns whether the flow grew.
bool FlowPair::growSource(int st1, int st2) {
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

bool FlowPair::growTarget(int st1, int st2) {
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
void FlowPair::pierceSource(int v) {
  const int out = 2 * v + 1;
  int flow = inS_ - outS_;
  for (;;) {
    const int from = inRT(out) ? out : inRT(out - 1) ? out - 1 : -1;
    if (from < 0) break;
    augmentBackward(from);
    if (++flow > flowCap_) {
      overCap_ = true;
      return;
    }
    recomputeTarget();
  }
  growSource(out, -1);
}

void FlowPair::pierceTarget(int v) {
  const int in = 2 * v;
  int flow = inS_ - outS_;
  for (;;) {
    const int to = inRS(in) ? in : inRS(in + 1) ? in + 1 : -1;
    if (to < 0) break;
    augmentForward(to);
    if (++flow > flowCap_) {
      overCap_ = true;
      return;
    }
    recomputeSource();
  }
  growTarget(in, -1);
}

// R_s searched anew from all sources (after the flow changed on the target side).
void FlowPair::recomputeSource() {
  hook_(owner_, 0);
  epochS_ = ++f_.clock;
  inS_ = outS_ = wInS_ = wOutS_ = 0;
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

void FlowPair::recomputeTarget() {
  hook_(owner_, 1);
  epochT_ = ++f_.clock;
  inT_ = outT_ = wInT_ = wOutT_ = 0;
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

// ---------------------------------------------------------------- a pair's steps

bool FlowPair::start() {
  int s0, t0;
  if (!chooseTerminals(s0, t0)) return false;
  f_.pair = ++f_.clock;
  overCap_ = false;
  srcTerm_ = 2 * f_.pair;
  tgtTerm_ = 2 * f_.pair + 1;
  for (int u = 0; u < count_; u++) f_.nodes[u].pred = f_.nodes[u].succ = -1;
  f_.sources.assign(1, s0);
  f_.targets.assign(1, t0);
  f_.nodes[s0].term = srcTerm_;
  f_.nodes[t0].term = tgtTerm_;

  epochS_ = ++f_.clock;
  inS_ = outS_ = wInS_ = wOutS_ = 0;
  f_.cutS.clear();
  growSource(2 * s0, 2 * s0 + 1);
  epochT_ = ++f_.clock;
  inT_ = outT_ = wInT_ = wOutT_ = 0;
  f_.cutT.clear();
  growTarget(2 * t0, 2 * t0 + 1);  // the flow is maximum: nothing to augment
  return true;
}

void FlowPair::pierce(int side, int v) {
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

}  // namespace ranvik::detail
