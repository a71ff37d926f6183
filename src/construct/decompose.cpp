// The separator method: a vertex separator of every set, its parts decomposed in turn.
#include "construct/decompose.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace ranvik::detail {

namespace {

// The work of a set that the separator method splits, per vertex and edge (a
// pass over them; rate measured on the shared graphs).
constexpr int64_t kSetNanos = 5;

// Keeps the flow engine away from the sets below one it gave up on: the flag is
// raised for the recursion under the current set and restored when it returns,
// so a branch where flow does not pay costs one failed attempt, not one per set.
class FlowSkipFrame {
 public:
  FlowSkipFrame(SeparatorMethodState& s, bool skip) : s_(s), saved_(s.flowSkipped) { s.flowSkipped = saved_ || skip; }
  ~FlowSkipFrame() { s_.flowSkipped = saved_; }
  FlowSkipFrame(const FlowSkipFrame&) = delete;
  FlowSkipFrame& operator=(const FlowSkipFrame&) = delete;

 private:
  SeparatorMethodState& s_;
  bool saved_;
};

// Holds the size of the separator of the set being split while its parts are
// decomposed, and gives back the previous one at the end of its scope.
class ParentSeparatorFrame {
 public:
  ParentSeparatorFrame(SeparatorMethodState& s, int size) : s_(s), saved_(s.parentSeparator) {
    s.parentSeparator = size;
  }
  ~ParentSeparatorFrame() { s_.parentSeparator = saved_; }
  ParentSeparatorFrame(const ParentSeparatorFrame&) = delete;
  ParentSeparatorFrame& operator=(const ParentSeparatorFrame&) = delete;

 private:
  SeparatorMethodState& s_;
  int saved_;
};

// What the separator engines read from the method, for one call.
SeparatorEnv separatorEnv(DecomposeContext& s) {
  return SeparatorEnv{s.g, s.cfg, s.flowCfg, s.rng, s.clock, s.stop, s.tables, s.forceChoicePercent,
                      s.vertexWeight, s.flowEarlyGiveUp};
}

// The clock in nanoseconds: the processor clock's, or the work charged while counting.
int64_t nanosNow(const DecomposeContext& s) {
  return s.clock.counting() ? s.clock.charged() : processorClockNanoseconds();
}

// Below this share of the graph a set of the first tree gets fewer flushes, and
// never fewer than kFewestFirstTreeFlushes.
constexpr int kFullFlushesShare = 16;
constexpr int kFewestFirstTreeFlushes = 11;
// The first tree's rules that read the set's own search (the weight of its
// parent's separator, the end after quiet flush pairs) apply to sets of at
// least kSearchRulesMinSet vertices; a flush search of the first tree ends once
// kFirstTreeStallPairs flush pairs in a row have found no better separation.
constexpr int kSearchRulesMinSet = 1024;
constexpr int kFirstTreeStallPairs = 12;
// Graphs of more vertices get one separator run per set in their full runs.
constexpr int kManyRunsMaxVertices = 300000;
// Sets of fewer vertices are sorted by value and have no membership set: the
// component search looks them up by binary search.
constexpr int kShortList = 106;

// A first tree still under way once the search has taken 1 / kHurryShare of
// its time is hurried.
constexpr int64_t kHurryShare = 2;
// The levels of a first tree whose sets get full flushes: those of at least a
// sixteenth of the graph, about log2 16 + 1 of them.
constexpr double kHurriedLevels = 5.0;

}  // namespace

// ---------------------------------------------------------------- state

bool FirstTreeHurry::due(int64_t now) const { return (now - start) * kHurryShare >= ticks; }

/* A hurried first tree spreads the rest of its time (ticks) over its sets by
   their sizes: all the sets of one level of the recursion hold at most the
   graph, so a set of k vertices gets the time after the hurry over
   kHurriedLevels times k / n. The time counts from the start of the set's
   search, so the set under way when the hurry comes (on graphs of millions of
   vertices, the top set's search alone can take several times the limit) ends
   at once, with the best separation found so far. */
bool FirstTreeHurry::setOverdue() {
  const int64_t now = clock->now();
  if (!hurried) {
    if (!due(now)) return false;
    hurried = true;
  }
  const double rest = static_cast<double>(ticks) * (1.0 - 1.0 / static_cast<double>(kHurryShare));
  const double share = rest / kHurriedLevels * static_cast<double>(setSize) / static_cast<double>(n);
  return static_cast<double>(now - setStart) >= share;
}

SetDeadline FirstTreeHurry::deadline() {
  auto due = [](void* owner) { return static_cast<FirstTreeHurry*>(owner)->overdue(); };
  return SetDeadline{due, this};
}

void SeparatorMethodState::startRun(int runsPerSet, bool firstTree, bool quick, bool allSetsToFlow) {
  runsPerSeparatorSearch = runsPerSet;
  firstSeparatorTree = firstTree;
  flushNanosSpared = 0;
  runLargestSeparator = parentSeparator = 0;
  hurry.hurried = false;
  quickTree = quick;
  quickFlowSets = 0;
  flowAllSets = allSetsToFlow;
}

void allocSeparatorMethod(SeparatorTables& tables, SeparatorSearch& ss, int n) {
  allocSeparatorTables(tables, n);
  newResultSeparator(ss.bestSep, n, ss);
  allocSeparation(ss, tables);
}

void initializePriorities(SeparatorSearch& ss, int n, Rng& rng) {
  const int range = n > INT_MAX / 10 ? INT_MAX : 10 * n;
  for (int v = 0; v < n; v++) flushRecord(ss.records, v)[kPriority] = rng.draw() % range;
}

// ---------------------------------------------------------------- flushes

/* Flushes of the flush search of a set of k vertices. A tree's height is the
   separators' sizes summed along its deepest branch, and on graphs whose
   separators grow as a power of the set's size the top sets of the recursion
   make most of it: the sets below a sixteenth of a grid-like graph make about a
   quarter. But every level of the recursion costs as much as the top one, all
   its sets together being about the graph, so the flushes of a first tree are
   spent near its top: a set of at least n / kFullFlushesShare vertices gets
   nbFlushes, a smaller one a share proportional to its size, at least
   kFewestFirstTreeFlushes. Its levels below then cost as much together as about
   one top level, plus the few flushes of the smallest sets.
   How fast the separators shrink down the recursion depends on the graph: by
   about 1/sqrt 2 a level on grid-like graphs, by four or five times on random
   sparse ones, where the top separator makes three quarters of the height. So
   a set of at least kSearchRulesMinSet vertices of a hurried first tree (see
   flushStallPairs) gets at most nbFlushes times
   its parent's separator over the largest separator of the run so far (what a
   better separation of the set can take off the height against what the top
   one can), at least kFewestFirstTreeFlushes. Later runs, sized by the first
   tree's measured time, give every set nbFlushes. */
int flushesForSet(const DecomposeContext& s, int k) {
  const int full = s.cfg.nbFlushes;
  const SeparatorMethodState& st = s.state;
  if (!st.firstSeparatorTree) return full;
  int flushes = full;
  if (static_cast<int64_t>(k) * kFullFlushesShare < s.g.n) {
    // Both factors are below 2^31 here, so the product fits.
    const int64_t share = static_cast<int64_t>(full) * (k * kFullFlushesShare) / s.g.n;
    flushes = static_cast<int>(std::clamp<int64_t>(share, std::min(full, kFewestFirstTreeFlushes), full));
  }
  if (k >= kSearchRulesMinSet && st.hurry.hurried && st.parentSeparator > 0 && st.runLargestSeparator > 0) {
    const int64_t weighed = static_cast<int64_t>(full) * st.parentSeparator / st.runLargestSeparator;
    flushes = static_cast<int>(std::clamp<int64_t>(weighed, std::min(flushes, kFewestFirstTreeFlushes), flushes));
  }
  return flushes;
}

/* Flush pairs in a row without a better separation after which a set's flush
   search ends: 0 (never) except in the first tree, for sets of at least
   kSearchRulesMinSet vertices. On grid-like graphs the best score of a top
   set's search rises by a few large steps with long gaps between them, and a
   stop after kFirstTreeStallPairs quiet pairs keeps nearly all of it at about
   half the flushes; on random graphs, where some pair nearly always gains, the
   rule rarely ends a search. Smaller sets, which get at most a few tens of
   flushes on a large graph, and graphs that small keep their schedule.
   The stop applies to every first tree (unless -no_hurry): it costs a little
   height where the result is the first tree improved, measured the same on the
   shared graphs of at least 1024 vertices, and brings the first tree of very
   large graphs sooner (bench/results/LOG.md). The weighed flushes
   (flushesForSet) only apply once the first tree is late: from the first set
   searched after the search has taken half the time limit (see
   FirstTreeHurry::due). A later run costs at least as much as the first tree, so a
   first tree not done by then is the answer at the limit, and at full schedule
   it may come past the limit; one that comes before leaves the rest of the time
   to improving it (a hurry from a quarter of the limit caught first trees that
   would have come in time). From then on every set's search also ends once it
   has taken its share of the time left (see FirstTreeHurry::setOverdue). */
int flushStallPairs(const DecomposeContext& s, int k) {
  return s.state.firstSeparatorTree && s.hurryFirstTree && k >= kSearchRulesMinSet ? kFirstTreeStallPairs : 0;
}

// ---------------------------------------------------------------- the recursion

namespace {

// The components of list[0 .. k-1] at depth (its membership a bit set of the
// depth for a long list, binary search in the sorted list otherwise), labelled
// in work.comp.
int countComponents(DecomposeContext& s, int* list, int k, int depth) {
  // The bit set is emptied again at once (in O(k)): the sets of a depth are
  // shared by all the sets of that depth.
  Set set = nullptr;
  if (k >= kShortList) {
    ensureSetOfDepth(s.work, s.g.n, depth);
    set = fillEmptySet(list, k, s.work.theSets[depth]);
  }
  const int c = searchConnectedComponents(s.work.comp, set, list, k, s.g);
  if (set != nullptr) emptySetOf(list, k, set);
  return c;
}

// The forest of the c components just labelled of list[0 .. k-1], each
// decomposed at the same depth; null when one of them fails.
Node* decomposeComponents(DecomposeContext& s, int* list, int k, int c, int* marks, int depth, int budget) {
  if (s.trace != nullptr) std::fprintf(s.trace, "components: %d   ", c);
  s.componentCalls++;
  SizesFrame frame(s.work, c);
  sortListByComponent(s.work.comp, list, k, c, frame.sizes());
  Node* forest = nullptr;
  int offset = 0;
  for (int i = 0; i < c; i++) {
    if (s.stop.stopped()) return nullptr;
    const int size = frame.sizes()[i];
    Node* t = decompose(s, list + offset, size, marks, depth, budget);
    offset += size;
    if (t == nullptr || s.stop.stopped()) return nullptr;
    putInFront(forest, t);
  }
  return forest;
}

// Past the time limit a run only goes on while no tree has been recorded. The
// processor clock costs about as much as the search of a small set, so calls on
// small sets read it one in 16 times.
bool pastTimeLimit(const DecomposeContext& s, int k) {
  return s.stop.treeExists() && (k >= 1024 || s.calls % 16 == 0) && s.stop.pastTimeLimit();
}

// The flow engine's separation of a large set, and of every set of a quick tree
// and of a small graph's flow run (see testDecompose), unless it gave up on a
// set above; 0 when it found none or did not run. gaveUp: its flow passed the
// cap, which hands its turn to the flush search for the set's whole subtree.
int flowSeparation(DecomposeContext& s, int* list, int k, int depth, bool& gaveUp) {
  SeparatorMethodState& st = s.state;
  if (!s.useFlow || st.flowSkipped || !(k >= s.flowCfg.flowMin || st.quickTree || st.flowAllSets)) return 0;
  if (k < s.flowCfg.flowMin && st.quickTree) st.quickFlowSets++;
  FlowContext flow{separatorEnv(s), s.flow, s.work.comp.queue};
  const int found = flowCutSeparator(flow, list, k, s.ss.bestSep, st.runsPerSeparatorSearch, depth);
  gaveUp = s.flow.lastGaveUp;
  return found;
}

// The flush search's separation of a set, with the flushes of the current run
// (see flushesForSet); what a first tree's fewer flushes spared is credited to
// flushNanosSpared. hurryable: the set is one of a first tree that its hurry
// applies to.
int flushSeparation(DecomposeContext& s, int* list, int k, int depth, bool hurryable) {
  SeparatorMethodState& st = s.state;
  if (hurryable && !st.hurry.hurried) st.hurry.hurried = st.hurry.due(s.clock.now());
  const int nbRuns = st.runsPerSeparatorSearch;
  const int flushes = flushesForSet(s, k);
  const int stall = flushStallPairs(s, k);
  // Only a search that may make fewer flushes reads the clock for the credit.
  const bool fewer = flushes < s.cfg.nbFlushes || stall > 0;
  const int64_t t0 = fewer ? nanosNow(s) : 0;
  // On very large graphs, once a flush search near the top has run, the later
  // full runs make a single separator run per set.
  if (depth <= 5 && s.g.n > kManyRunsMaxVertices) st.separationRuns = 1;
  FlushContext flush{separatorEnv(s), s.ss};
  const int found = searchSeparator(flush, list, k, s.ss.bestSep, nbRuns, flushes, depth, stall);
  const int64_t made = s.ss.flushesMade;
  const int64_t full = static_cast<int64_t>(nbRuns) * s.cfg.nbFlushes;
  if (fewer && made > 0 && made < full) {
    const double spent = static_cast<double>(nanosNow(s) - t0);
    st.flushNanosSpared += static_cast<int64_t>(spent * static_cast<double>(full - made) / static_cast<double>(made));
  }
  return found;
}

// The separation of list[0 .. k-1] into ss.bestSep: the flow engine's when it
// applies and finds one, else the flush search's. A first tree's large set is
// timed meanwhile for its hurry. False when none was found or the run stopped.
bool findSeparation(DecomposeContext& s, int* list, int k, int depth, bool& gaveUp) {
  FirstTreeHurry& hurry = s.state.hurry;
  const bool hurryable = s.hurryFirstTree && s.state.firstSeparatorTree && k >= kSearchRulesMinSet;
  hurry.setSize = hurryable ? k : 0;
  hurry.setStart = hurryable ? s.clock.now() : 0;
  int found = flowSeparation(s, list, k, depth, gaveUp);
  if (!found && !s.stop.stopped()) found = flushSeparation(s, list, k, depth, hurryable);
  hurry.setSize = 0;
  return !s.stop.stopped() && found;
}

// Decomposes both sides of a separation (A in list[0 .. nA-1], B after it),
// the larger first, below sub levels; false when one fails or the run stops.
bool decomposeSides(DecomposeContext& s, int* list, int nA, int nB, int* marks, int depth, int sub, Node*& ra,
                    Node*& rb) {
  auto side = [&](int* part, int size, Node*& root) {
    root = decompose(s, part, size, marks, depth + 1, sub);
    return !s.stop.stopped() && (size == 0 || root != nullptr);
  };
  if (nA < nB) return side(list + nA, nB, rb) && side(list, nA, ra);
  return side(list, nA, ra) && side(list + nA, nB, rb);
}

// The forests of both sides hung below bottom, the bottom of the separator's
// branch top; returns top.
Node* hangBelow(Node* top, Node* bottom, Node* ra, Node* rb) {
  for (Node* forest : {ra, rb})
    for (Node* r = forest; r != nullptr;) {
      Node* nx = r->next;
      addChild(r, bottom);
      r = nx;
    }
  if (bottom->father != nullptr) updateIncHeightOnBranch(bottom->father, bottom->height);
  return top;
}

// The forests of both sides as one, for a separation without a separator.
Node* joinForests(Node* ra, Node* rb) {
  if (ra == nullptr) return rb;
  if (rb != nullptr) {
    Node* last = ra;
    while (last->next != nullptr) last = last->next;
    last->next = rb;
  }
  return ra;
}

// The tree of a set split by the separation in ss.bestSep: the separator as a
// branch (the vertices of most neighbours in the sides lowest), both sides
// decomposed below it.
Node* decomposeSeparation(DecomposeContext& s, int* list, int* marks, int depth, int budget) {
  Separator& sepr = s.ss.bestSep;
  if (sepr.C.n == 0 && (sepr.A.n == 0 || sepr.B.n == 0)) {
    // A separation with an empty side and an empty separator would hand the
    // same set down again without using any budget: take one vertex of the
    // non-empty side as the separator instead, so every level places a vertex.
    Heap& side = sepr.A.n > 0 ? sepr.A : sepr.B;
    int v = side.val[--side.n];
    sepr.C.val[sepr.C.n++] = v;
    s.tables.nbNInABCopy[v] = 0;
  }

  const int nA = sepr.A.n, nB = sepr.B.n, nC = sepr.C.n;
  s.state.runLargestSeparator = std::max(s.state.runLargestSeparator, nC);
  ParentSeparatorFrame parentFrame(s.state, nC);
  Node* top = makeSingleBranch(s.work.theNodes.data(), sepr.C.val, nC, s.tables.nbNInABCopy.data(), s.work.bottomNode);
  Node* bottom = nC > 0 ? s.work.bottomNode : nullptr;
  for (int i = 0; i < nC; i++) marks[sepr.C.val[i]] = -1;
  if (s.trace != nullptr) std::fprintf(s.trace, "   sep: %d,%d,%d\n", nA, nB, nC);
  copyList(list, sepr.A.val, nA);
  copyList(list + nA, sepr.B.val, nB);

  Node* ra = nullptr;
  Node* rb = nullptr;
  if (!decomposeSides(s, list, nA, nB, marks, depth, budget - nC, ra, rb)) return nullptr;
  if (nC > 0) return hangBelow(top, bottom, ra, rb);
  Node* root = joinForests(ra, rb);
  RV_ASSERT_FIXED(root == nullptr || root->next == nullptr || depth > 0 || !s.work.graphConnected,
                  decomposeSingleRoot);
  return root;
}

}  // namespace

Node* decompose(DecomposeContext& s, int* list, int k, int* marks, int depth, int budget) {
  const Graph& g = s.g;
  s.calls++;
  if (s.trace != nullptr) std::fprintf(s.trace, "[%d] call %d  n=%d   \n", depth, s.calls, k);
  RV_ASSERT_FIXED(depth <= g.n, decomposeDepth);
  if (budget <= 0 || k == 0 || s.stop.stopped()) return nullptr;

  if (k <= 3) {
    for (int i = 0; i < k; i++) marks[list[i]] = -1;
    return makeSmallTree(s.work, g, list, k);
  }
  if (k < kShortList) Introsort(list, 0, k - 1);

  // At depth 0 only the whole of a disconnected graph is split: the parts of that
  // split are its components.
  if (depth > 0 || (!s.work.graphConnected && k == g.n)) {
    const int c = countComponents(s, list, k, depth);
    if (s.stop.stopped()) return nullptr;
    if (c >= 2) return decomposeComponents(s, list, k, c, marks, depth, budget);
  }

  const int e = initializeNbNeighbors(g, s.tables, list, k, marks);
  s.clock.charge((k + 2 * static_cast<int64_t>(e)) * kSetNanos);
  if (2 * static_cast<int64_t>(e) == static_cast<int64_t>(k) * (k - 1)) {
    for (int i = 0; i < k; i++) marks[list[i]] = -1;
    return makeSingleBranch(s.work.theNodes.data(), list, k, nullptr, s.work.bottomNode);
  }
  if (pastTimeLimit(s, k)) {
    s.stop.stop();
    return nullptr;
  }
  bool gaveUp = false;
  if (!findSeparation(s, list, k, depth, gaveUp)) return nullptr;
  FlowSkipFrame skipFrame(s.state, gaveUp);
  return decomposeSeparation(s, list, marks, depth, budget);
}

}  // namespace ranvik::detail
