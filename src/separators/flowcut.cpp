// Vertex separators of a vertex set by incremental maximum flow between two
// growing terminal sides (see flowpair.cpp): the choice of the cut.
//
// Both cuts of every step of a pair are candidates. Every state records the
// stamp of the step at which it joined R_s or R_t, so that the cut of any
// earlier step is rebuilt from the stamps: the best candidate is only written
// out when its history is about to be searched anew, when the next pair
// starts, or at the end.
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

namespace ranvik::detail {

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
        res_(result), pair_(s.flow, count, s.rng, &Engine::beforeResearch, this) {
    // A state's work grows with the arcs it scans: the set's mean degree.
    stateNanos_ = kStateNanos * (count + off_[count]) / std::max(1, count);
    total_ = setWeight(s, list, count);
    const int64_t lo = static_cast<int64_t>(total_) * s.cfg.ratioMin / 100;
    minSide_ = std::max<int64_t>(1, lo);
    // Every unit of flow costs about one sweep of the set, a flush-search run
    // about log |S| sweeps: a pair whose flow passes a few times log |S| (sets
    // of graphs with deep trees, whose separators are large) costs more than
    // the flush search would, and the set is left to it. A pair gives up at
    // a quarter of the cap already when none of its cuts has yet had a smaller
    // side of a fifth of the least separation size (ratioMin % of S): its cut
    // grows faster than its sides (a grid, an expander), and the rest of the
    // cap would cost three times as much for nothing (measured on the shared
    // heur graphs; see bench/results/LOG.md).
    flowCap_ = static_cast<int>(6.0 * std::log2(static_cast<double>(std::max(count, 2))));
    pair_.setFlowCap(flowCap_);
  }

  // One terminal pair; false when no pair of terminals at distance 2 or more exists.
  bool runPair();
  // Writes the best candidate into the result; false when there is none.
  bool finish();
  // Charges the work of the states searched since the last charge.
  void chargeSteps() { s_.clock.charge(pair_.takeSteps() * stateNanos_); }

  bool tooLarge_ = false;  // a pair passed flowCap_
  bool overdue_ = false;   // a pair ended by the hurried first tree's share of time

 private:
  // The best candidate is written out before the stamps it is read from go.
  static void beforeResearch(void* engine, int side) { static_cast<Engine*>(engine)->saveIfLive(side); }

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
  // The weight of S (its vertex count when not weighed): the sides' sizes and
  // the least side size are weights, the cuts' sizes vertex counts.
  int total_ = 0;
  Separator& res_;
  FlowPair pair_;
  int64_t minSide_ = 1;
  int64_t stateNanos_ = 0;  // the work charged per state
  Candidate best_;
  bool written_ = false;
  int flowCap_ = 0;         // largest flow a pair may reach
  int smallerSideMax_ = 0;  // the largest smaller side of the pair's cuts so far
};

// ---------------------------------------------------------------- candidates

void Engine::consider(int side, int x, int y, int c) {
  const int lo = std::min(x, y), hi = std::max(x, y);
  if (lo < 1) return;
  const double cost = flowScore(static_cast<int>(s_.flowCfg.flowEval), total_, lo, hi, c, static_cast<int>(minSide_));
  if (cost < best_.cost || (cost == best_.cost && hi < best_.hi)) {
    best_.cost = cost;
    best_.hi = hi;
    best_.side = side;
    best_.stamp = f_.clock;
    best_.epoch = side == 0 ? pair_.epochS() : pair_.epochT();
    best_.live = true;
  }
}

void Engine::evaluate() {
  const int cS = pair_.inS() - pair_.outS(), cT = pair_.outT() - pair_.inT();
  // The sides' weights: the source side's cut off by R_s, and what neither R_s
  // nor its cut holds; the same for the target side.
  const int aS = pair_.weightOutS(), bS = total_ - pair_.weightInS();
  const int aT = pair_.weightInT(), bT = total_ - pair_.weightOutT();
  consider(0, aS, bS, cS);
  consider(1, aT, bT, cT);
  smallerSideMax_ = std::max(smallerSideMax_, std::max(std::min(aS, bS), std::min(aT, bT)));
}

bool Engine::balancedSoFar() const { return 5 * static_cast<int64_t>(smallerSideMax_) >= minSide_; }

// No later candidate of the pair scores below this: the cut only grows, and
// the larger side holds at least half of what the cut leaves. With weighed
// vertices a heavy cut may leave less than total - c, so the bound is then an
// estimate (a pair may end before its best cut).
double Engine::lowerBound(int c) const {
  const int hi = (total_ - c + 1) / 2, lo = (total_ - c) / 2;
  if (lo < 1) return kInf;
  return flowScore(static_cast<int>(s_.flowCfg.flowEval), total_, lo, hi, c, 0);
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
    const bool stale = side == 0 ? pair_.inRS(2 * v + 1) : pair_.inRT(2 * v);
    if (stale) continue;
    list[keep++] = v;
    const bool opens = side == 0 ? pair_.inRT(2 * v + 1) : pair_.inRS(2 * v);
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
        nextToTerminal = side == 0 ? pair_.isTgt(adj_[j]) : pair_.isSrc(adj_[j]);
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
  if (!pair_.start()) return false;
  smallerSideMax_ = 0;
  for (;;) {
    chargeSteps();
    if (s_.stop.stopped()) break;
    if (s_.stop.overdue()) {
      overdue_ = true;
      break;
    }
    // A pierce that passed the cap stopped before the flow was maximum again.
    if (pair_.overCap()) {
      tooLarge_ = true;
      break;
    }
    evaluate();
    const int flow = pair_.inS() - pair_.outS();
    f_.lastFlow = flow;
    if (flow > flowCap_ || (s_.flowEarlyGiveUp && 4 * flow > flowCap_ && !balancedSoFar())) {
      tooLarge_ = true;
      break;
    }
    // Both sides hold half of what the source cut leaves: no later cut is more balanced.
    const int outS = pair_.weightOutS(), inT = pair_.weightInT();
    if (2 * static_cast<int64_t>(std::min(outS, inT)) >= total_ - (pair_.weightInS() - outS)) break;
    if (lowerBound(flow) >= best_.cost) break;
    int side = outS <= inT ? 0 : 1;
    int v = choosePierce(side);
    if (v < 0) {
      side = 1 - side;
      v = choosePierce(side);
      if (v < 0) break;
    }
    pair_.pierce(side, v);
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
void numberSet(FlowCut& f, const Graph& g, const int* nbS, const int* weight, const int* list, int count) {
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
  if (f.weight != nullptr)
    for (int u = 0; u < next; u++) f.weight[u] = weight[glob[u]];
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
  // The tables are made for this graph.
  RV_ASSERT(t.n == s.g.n && s.offsets.size() > static_cast<size_t>(s.g.n));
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
  f.weight = s.weight != nullptr ? f.cutT.data + vertices : nullptr;
  f.off = s.offsets.data();
  numberSet(f, s.g, t.nbNeighborsInS.data(), s.weight, list, count);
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
      engine.chargeSteps();
      f.lastGaveUp = true;
      f.gaveUps++;
      return 0;
    }
    if (p + 1 == pairs || engine.overdue_ || separatorRunsOver(s, start, depth)) break;
  }
  engine.chargeSteps();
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

}  // namespace ranvik::detail
