// The separator method: a vertex separator of every set, its parts decomposed in turn.
#include "construct/decompose.h"

#include <algorithm>
#include <cstdio>

#include "separators/flowcut.h"
#include "separators/separator.h"
#include "construct/workspace.h"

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
  FlowSkipFrame(Search& s, bool skip) : s_(s), saved_(s.flowSkipped) { s.flowSkipped = saved_ || skip; }
  ~FlowSkipFrame() { s_.flowSkipped = saved_; }
  FlowSkipFrame(const FlowSkipFrame&) = delete;
  FlowSkipFrame& operator=(const FlowSkipFrame&) = delete;

 private:
  Search& s_;
  bool saved_;
};

// Holds the size of the separator of the set being split while its parts are
// decomposed, and gives back the previous one at the end of its scope.
class ParentSeparatorFrame {
 public:
  ParentSeparatorFrame(Search& s, int size) : s_(s), saved_(s.parentSeparator) { s.parentSeparator = size; }
  ~ParentSeparatorFrame() { s_.parentSeparator = saved_; }
  ParentSeparatorFrame(const ParentSeparatorFrame&) = delete;
  ParentSeparatorFrame& operator=(const ParentSeparatorFrame&) = delete;

 private:
  Search& s_;
  int saved_;
};

// What the separator engines read from the search, for one call.
SeparatorEnv separatorEnv(Search& s) {
  return SeparatorEnv{s.g, s.cfg.separators, s.cfg.flow, s.rng, s.clock, s.stopTest(), s.sepTables,
                      s.forceChoicePercent, s.vertexWeight, s.cfg.ablation.flowEarlyGiveUp};
}

// The clock in nanoseconds: the processor clock's, or the work charged while counting.
int64_t nanosNow(const Search& s) { return s.clock.counting() ? s.clock.charged() : processorClockNanoseconds(); }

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

}  // namespace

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
int flushesForSet(const Search& s, int k) {
  const int full = s.cfg.separators.nbFlushes;
  if (!s.firstSeparatorTree) return full;
  int flushes = full;
  if (static_cast<int64_t>(k) * kFullFlushesShare < s.g.n) {
    // Both factors are below 2^31 here, so the product fits.
    const int64_t share = static_cast<int64_t>(full) * (k * kFullFlushesShare) / s.g.n;
    flushes = static_cast<int>(std::clamp<int64_t>(share, std::min(full, kFewestFirstTreeFlushes), full));
  }
  if (k >= kSearchRulesMinSet && s.hurriedFirstTree && s.parentSeparator > 0 && s.runLargestSeparator > 0) {
    const int64_t weighed = static_cast<int64_t>(full) * s.parentSeparator / s.runLargestSeparator;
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
   Search::hurryDue). A later run costs at least as much as the first tree, so a
   first tree not done by then is the answer at the limit, and at full schedule
   it may come past the limit; one that comes before leaves the rest of the time
   to improving it (a hurry from a quarter of the limit caught first trees that
   would have come in time). From then on every set's search also ends once it
   has taken its share of the time left (see Search::setOverdue). */
int flushStallPairs(const Search& s, int k) {
  return s.firstSeparatorTree && s.cfg.ablation.hurryFirstTree && k >= kSearchRulesMinSet ? kFirstTreeStallPairs : 0;
}

Node* decompose(Search& s, int* list, int k, int* marks, int depth, int budget) {
  const Graph& g = s.g;
  s.nbCallsDecompose++;
  if (s.trace != nullptr) std::fprintf(s.trace, "[%d] call %d  n=%d   \n", depth, s.nbCallsDecompose, k);
  RV_ASSERT(depth <= g.n, "decompose", "src/construct/decompose", "depth <= g->n");
  if (budget <= 0 || k == 0 || s.stopped()) return nullptr;

  if (k <= 3) {
    for (int i = 0; i < k; i++) marks[list[i]] = -1;
    return makeSmallTree(s, list, k);
  }

  if (k < 106) Introsort(list, 0, k - 1);

  // At depth 0 only the whole of a disconnected graph is split: the parts of that
  // split are its components.
  if (depth > 0 || (!s.graphConnected && k == g.n)) {
    // Membership for the component search: binary search in a short sorted list,
    // a bit set otherwise, emptied again at once (in O(k): the sets of a depth
    // are shared by all the sets of that depth).
    Set set = nullptr;
    if (k >= 106) {
      ensureSetOfDepth(s, depth);
      set = fillEmptySet(list, k, s.theSets[depth]);
    }
    int c = searchConnectedComponents(s.comp, set, list, k, g);
    if (set != nullptr) emptySetOf(list, k, set);
    if (s.stopped()) return nullptr;
    if (c >= 2) {
      if (s.trace != nullptr) std::fprintf(s.trace, "components: %d   ", c);
      s.nbCallsDecomposeComponents++;
      SizesFrame frame(s, c);
      sortListByComponent(s.comp, list, k, c, frame.sizes());
      Node* forest = nullptr;
      int offset = 0;
      for (int i = 0; i < c; i++) {
        if (s.stopped()) return nullptr;
        const int size = frame.sizes()[i];
        Node* t = decompose(s, list + offset, size, marks, depth, budget);
        offset += size;
        if (t == nullptr || s.stopped()) return nullptr;
        putInFront(forest, t);
      }
      return forest;
    }
  }

  const int e = initializeNbNeighbors(g, s.sepTables, list, k, marks);
  s.clock.charge((k + 2 * static_cast<int64_t>(e)) * kSetNanos);
  if (2 * static_cast<int64_t>(e) == static_cast<int64_t>(k) * (k - 1)) {
    for (int i = 0; i < k; i++) marks[list[i]] = -1;
    return makeSingleBranch(s.theNodes.data(), list, k, nullptr, s.bottomNode);
  }

  // Past the time limit a run only goes on while no tree has been recorded. The
  // processor clock costs about as much as the search of a small set, so calls on
  // small sets read it one in 16 times.
  const int nbRuns = s.runsPerSeparatorSearch;
  if (s.bestHeight <= g.n && (k >= 1024 || s.nbCallsDecompose % 16 == 0) &&
      s.pastTimeLimit()) {
    s.stopSearch = 1;
    return nullptr;
  }
  Separator& sepr = s.ss.bestSep;
  // Large sets get the flow engine (one terminal pair per flush-search run),
  // and so does every set of a quick tree and of a small graph's flow run (see
  // testDecompose); should it find nothing, the flush search answers.
  // A set the engine gives up on (its flow passed the cap) hands the flow
  // engine's turn to the flush search for its whole subtree.
  int found = 0;
  bool gaveUp = false;
  const bool hurryable = s.cfg.ablation.hurryFirstTree && s.firstSeparatorTree && k >= kSearchRulesMinSet;
  s.hurrySetSize = hurryable ? k : 0;
  s.hurrySetStart = hurryable ? s.clock.now() : 0;
  if (s.cfg.methods.useFlow && !s.flowSkipped && (k >= s.cfg.flow.flowMin || s.quickTree || s.flowAllSets)) {
    if (k < s.cfg.flow.flowMin && s.quickTree) s.quickFlowSets++;
    FlowContext flow{separatorEnv(s), s.flow, s.comp.queue};
    found = flowCutSeparator(flow, list, k, sepr, nbRuns, depth);
    gaveUp = s.flow.lastGaveUp;
  }
  if (!found && !s.stopped()) {
    if (hurryable && !s.hurriedFirstTree) s.hurriedFirstTree = s.hurryDue(s.clock.now());
    const int flushes = flushesForSet(s, k);
    const int stall = flushStallPairs(s, k);
    // Only a search that may make fewer flushes reads the clock for the credit.
    const bool fewer = flushes < s.cfg.separators.nbFlushes || stall > 0;
    const int64_t t0 = fewer ? nanosNow(s) : 0;
    // On very large graphs, once a flush search near the top has run, the later
    // full runs make a single separator run per set.
    if (depth <= 5 && g.n > kManyRunsMaxVertices) s.separationRuns = 1;
    FlushContext flush{separatorEnv(s), s.ss};
    found = searchSeparator(flush, list, k, sepr, nbRuns, flushes, depth, stall);
    const int64_t made = s.ss.flushesMade;
    const int64_t full = static_cast<int64_t>(nbRuns) * s.cfg.separators.nbFlushes;
    if (fewer && made > 0 && made < full) {
      const double spent = static_cast<double>(nanosNow(s) - t0);
      s.flushNanosSpared += static_cast<int64_t>(spent * static_cast<double>(full - made) / static_cast<double>(made));
    }
  }
  s.hurrySetSize = 0;
  if (s.stopped() || !found) return nullptr;
  FlowSkipFrame skipFrame(s, gaveUp);

  if (sepr.C.n == 0 && (sepr.A.n == 0 || sepr.B.n == 0)) {
    // A separation with an empty side and an empty separator would hand the
    // same set down again without using any budget: take one vertex of the
    // non-empty side as the separator instead, so every level places a vertex.
    Heap& side = sepr.A.n > 0 ? sepr.A : sepr.B;
    int v = side.val[--side.n];
    sepr.C.val[sepr.C.n++] = v;
    s.sepTables.nbNInABCopy[v] = 0;
  }

  const int nA = sepr.A.n, nB = sepr.B.n, nC = sepr.C.n;
  s.runLargestSeparator = std::max(s.runLargestSeparator, nC);
  ParentSeparatorFrame parentFrame(s, nC);
  Node* top = makeSingleBranch(s.theNodes.data(), sepr.C.val, nC, s.sepTables.nbNInABCopy.data(), s.bottomNode);
  Node* bottom = nC > 0 ? s.bottomNode : nullptr;
  for (int i = 0; i < nC; i++) marks[sepr.C.val[i]] = -1;
  if (s.trace != nullptr) std::fprintf(s.trace, "   sep: %d,%d,%d\n", nA, nB, nC);
  copyList(list, sepr.A.val, nA);
  copyList(list + nA, sepr.B.val, nB);

  Node* ra = nullptr;
  Node* rb = nullptr;
  const int sub = budget - nC;
  if (nA < nB) {
    rb = decompose(s, list + nA, nB, marks, depth + 1, sub);
    if (s.stopped() || (nB > 0 && rb == nullptr)) return nullptr;
    ra = decompose(s, list, nA, marks, depth + 1, sub);
    if (s.stopped() || (nA > 0 && ra == nullptr)) return nullptr;
  } else {
    ra = decompose(s, list, nA, marks, depth + 1, sub);
    if (s.stopped() || (nA > 0 && ra == nullptr)) return nullptr;
    rb = decompose(s, list + nA, nB, marks, depth + 1, sub);
    if (s.stopped() || (nB > 0 && rb == nullptr)) return nullptr;
  }

  if (nC > 0) {
    for (Node* forest : {ra, rb})
      for (Node* r = forest; r != nullptr;) {
        Node* nx = r->next;
        addChild(r, bottom);
        r = nx;
      }
    if (bottom->father != nullptr) updateIncHeightOnBranch(bottom->father, bottom->height);
    return top;
  }
  Node* root;
  if (ra == nullptr) {
    root = rb;
  } else {
    root = ra;
    if (rb != nullptr) {
      Node* last = ra;
      while (last->next != nullptr) last = last->next;
      last->next = rb;
    }
  }
  RV_ASSERT(root == nullptr || root->next == nullptr || depth > 0 || !s.graphConnected, "decompose", "src/construct/decompose",
            "(root->next == NULL) || (depth > 0)");
  return root;
}

}  // namespace ranvik::detail
