// Decomposition workspace, run driver, and the two construction methods.
#include "decompose.h"

#include <algorithm>
#include <climits>
#include <string>

#include "bounds.h"
#include "dfsforest.h"

// ---------------------------------------------------------------- workspace

void allocAndInitializeDecomposition(Search& s) {
  const int n = s.g.n;
  newResultSeparator(s.ss.bestSep, n, s.ss);
  allocSeparation(s.ss, n);
  s.theNodes.assign(static_cast<size_t>(n), Node{});
  for (int v = 0; v < n; v++) newNode(s.theNodes[v], v);
  // The membership sets of the recursion levels are made as the levels are
  // first reached (ensureSetOfDepth).
  for (Set set : s.theSets) freeSet(set);
  s.theSets.clear();
  s.nbAllocatedSets = 0;
  allocSearchConnectedComponents(s.comp, s.g);
  s.bestTree.assign(static_cast<size_t>(n), 0);
  s.bestHeight = n + 1;
  s.bestEvalMode = -1;

  // Whether the graph is one component: a disconnected graph is split into its
  // components before anything else, by both methods.
  std::vector<int> all(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) all[v] = v;
  s.graphConnected = n <= 1 || searchConnectedComponents(s.comp, nullptr, all.data(), n, s.g) == 1;
}

void initializePriorities(Search& s) {
  const int n = s.g.n;
  const int range = n > INT_MAX / 10 ? INT_MAX : 10 * n;
  for (int v = 0; v < n; v++) flushRecord(s.ss.records, v)[kPriority] = s.rnd(range);
}

void ensureSetOfDepth(Search& s, int depth) {
  while (depth >= s.nbAllocatedSets) {
    s.theSets.push_back(allocSet(s.g.n));
    s.nbAllocatedSets++;
  }
}

// ---------------------------------------------------------------- forests

int forestHeight(const Node* root) {
  int h = 0;
  for (const Node* r = root; r != nullptr; r = r->next) h = std::max(h, r->height);
  return h;
}

// ---------------------------------------------------------------- small parts

Node* makeSmallTree(Search& s, const int* list, int count) {
  if (count <= 0) return nullptr;
  Node* nodes = s.theNodes.data();
  Node* a = &nodes[list[0]];
  resetNode(a);
  if (count == 1) return a;
  Node* b = &nodes[list[1]];
  resetNode(b);
  if (count == 2) {
    if (areNeighbours(a->vertex, b->vertex, s.g)) {
      addChild(b, a);
      return a;
    }
    a->next = b;
    return a;
  }
  Node* c = &nodes[list[2]];
  resetNode(c);
  int code = 0;
  if (areNeighbours(a->vertex, b->vertex, s.g)) code += 1;
  if (areNeighbours(a->vertex, c->vertex, s.g)) code += 2;
  if (areNeighbours(b->vertex, c->vertex, s.g)) code += 4;
  auto chain = [](Node* x, Node* y) {
    x->next = y;
  };
  switch (code) {
    case 0:
      chain(a, b);
      chain(b, c);
      return a;
    case 1:
      addChild(a, b);
      chain(b, c);
      return b;
    case 2:
      addChild(a, c);
      chain(c, b);
      return c;
    case 3:
      addChild(b, a);
      addChild(c, a);
      return a;
    case 4:
      addChild(b, c);
      chain(c, a);
      return c;
    case 5:
      addChild(c, b);
      addChild(a, b);
      return b;
    case 6:
      addChild(a, c);
      addChild(b, c);
      return c;
    default:
      addChild(c, b);
      addChild(b, a);
      return a;
  }
}

namespace {

// Takes k entries of the split-size stack for one split and gives them back at
// the end of its scope.
class SizesFrame {
 public:
  SizesFrame(Search& s, int k) : s_(s), base_(s.splitSizesTop) {
    size_t need = base_ + static_cast<size_t>(k);
    if (need > s.splitSizes.size()) s.splitSizes.resize(need + 64);
    s.splitSizesTop = need;
  }
  ~SizesFrame() { s_.splitSizesTop = base_; }
  int* sizes() { return s_.splitSizes.data() + base_; }

 private:
  Search& s_;
  size_t base_;
};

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

// Puts the forest t in front of forest (t is normally a single tree).
void putInFront(Node*& forest, Node* t) {
  Node* last = t;
  while (last->next != nullptr) last = last->next;
  last->next = forest;
  forest = t;
}

// The work of a set that the separator method splits, per vertex and edge (a
// pass over them), and of a greedy level per vertex left (rates measured on the
// shared graphs).
constexpr int64_t kSetNanos = 5;
constexpr int64_t kGreedyNanosPerVertex = 5;

// A tree built by a construction method (parents in the format of bestTree):
// kept as the lowest built when it is.
void noteBuilt(Search& s, int height, const std::vector<int>& parent) {
  if (height >= s.builtHeight) return;
  s.builtHeight = height;
  s.builtTree = parent;
}

// The clock in nanoseconds: the processor clock's, or the work charged while counting.
int64_t nanosNow(const Search& s) { return s.clock.counting() ? s.clock.charged() : processorClockNanoseconds(); }

}  // namespace

// ---------------------------------------------------------------- greedy method

Node* greedyDecompose(Search& s, int depth, int bound, int fresh) {
  ConnectionHeap& ch = s.con;
  Heap& heap = ch.conHeap;
  s.nbCallsDecompose++;
  if (depth > s.cfg.maxDepthGreedy) return nullptr;
  // A greedy run with an end (see testDecompose) fails there. On large sets a
  // level costs more than reading the clock, on small ones it is read one in 16 times.
  if (s.greedyRunEnd != kNoEnd && (heap.n >= 1024 || s.nbCallsDecompose % 16 == 0) &&
      s.clock.now() >= s.greedyRunEnd)
    return nullptr;
  s.clock.charge(heap.n * kGreedyNanosPerVertex);
  if (s.cfg.trace)
    std::fprintf(s.out, "[%d] call %d  n=%d  max=%d ", depth, s.nbCallsDecompose, heap.n, ch.maxNbN4Con);
  if (s.stopped() || bound == 0 || heap.n == 0) return nullptr;

  if (heap.n <= 3) {
    Node* t = makeSmallTree(s, heap.val, heap.n);
    heapRemoveAll(heap);
    return t;
  }

  if (ch.nbUnconnectedVertices > 0) {
    const int sz = heap.n;
    const int d = sz - ch.nbUnconnectedVertices;
    if (s.cfg.trace)
      std::fprintf(s.out, " :: %d unconnected vertices :: %d --> %d\n", ch.nbUnconnectedVertices, sz, d);
    Node* made = nullptr;
    for (int p = sz - 1; p >= d; p--) {
      int u = heap.val[p];
      RV_ASSERT(ch.nbN4Con[u] == 0, "makeListWithUnconnectedVertices", "src/decompose", "nbN4Con[u] == 0");
      heap.ind[u] = -1;
      Node* x = &s.theNodes[u];
      resetNode(x);
      x->next = made;
      made = x;
    }
    Node* first = made;
    Node* lastOfChain = &s.theNodes[heap.val[sz - 1]];
    heap.n = d;
    if (d == 0) return first;
    ch.nbUnconnectedVertices = 0;
    Node* rest = greedyDecompose(s, depth + 1, bound, 0);
    if (rest == nullptr) return nullptr;
    lastOfChain->next = rest;
    return first;
  }

  if (depth > 0 && fresh == 0 && s.lastRemovedVertex != -1 && ch.nbN4Con[s.lastRemovedVertex] != 1) {
    int k = searchConnectedComponentsGreedy(s.comp, heap, s.g, s.lastRemovedVertex);
    if (k >= 2) return greedyDecomposeComponents(s, k, depth, bound);
  }
  if (s.stopped()) return nullptr;

  int u = vertexWithManyConnections(ch, s.rng);
  if (s.cfg.trace) std::fprintf(s.out, "remove %d (nbN=%d)\n", u, ch.nbN4Con[u]);
  heapRemove(u, heap);
  if (ch.nbN4Con[u] == ch.maxNbN4Con) {
    ch.nbMax4Con--;
    if (ch.nbMax4Con == 0) updateNbMaxConInHeap(ch);
  }
  updateHeapNbNAfterRemoval(ch, u, s.g);
  if (ch.nbMax4Con == 0) updateNbMaxConInHeap(ch);

  Node* un = &s.theNodes[u];
  resetNode(un);
  s.lastRemovedVertex = u;
  Node* rest = greedyDecompose(s, depth + 1, bound, 0);
  if (rest == nullptr) return nullptr;
  for (Node* r = rest; r != nullptr;) {
    Node* nx = r->next;
    addChild(r, un);
    r = nx;
  }
  return un;
}

Node* greedyDecomposeComponents(Search& s, int k, int depth, int bound) {
  ConnectionHeap& ch = s.con;
  Heap& heap = ch.conHeap;
  s.nbCallsDecomposeComponents++;
  SizesFrame frame(s, k);
  sortListByComponent(s.comp, heap.val, heap.n, k, frame.sizes());
  if (s.cfg.trace) {
    std::fprintf(s.out, " :: split call %d : %d components : ", s.nbCallsDecomposeComponents, k);
    for (int i = 0; i < k; i++) std::fprintf(s.out, "%d ", frame.sizes()[i]);
    std::fprintf(s.out, "\n");
  }
  int* start = heap.val;
  int offset = 0;
  Node* forest = nullptr;
  for (int i = 0; i < k; i++) {
    if (s.stopped()) {
      heap.val = start;
      heap.n = 0;
      return nullptr;
    }
    int* block = start + offset;
    const int size = frame.sizes()[i];
    offset += size;
    heap.val = block;
    heap.n = size;
    s.lastRemovedVertex = -1;
    Node* t;
    if (size <= 3) {
      t = makeSmallTree(s, block, size);
      heapRemoveAll(heap);
    } else if (rebuildConHeap(ch)) {
      t = makeSingleBranch(s.theNodes.data(), block, size, nullptr, s.bottomNode);
      heapRemoveAll(heap);
    } else {
      t = greedyDecompose(s, depth, bound, 1);
    }
    if (t == nullptr) {
      heap.val = start;
      heap.n = 0;
      return nullptr;
    }
    putInFront(forest, t);
  }
  heap.val = start;
  heap.n = 0;
  return forest;
}

// The run's call of the greedy method: a disconnected graph is first split into
// its components, since the removal-driven component check assumes a connected start.
static Node* greedyRun(Search& s, int bound, std::vector<int>& all) {
  Heap& heap = s.con.conHeap;
  s.lastRemovedVertex = -1;
  if (!s.graphConnected && heap.n > 3) {
    s.nbCallsDecompose++;
    if (s.cfg.trace)
      std::fprintf(s.out, "[%d] call %d  n=%d  max=%d ", 0, s.nbCallsDecompose, heap.n, s.con.maxNbN4Con);
    if (s.stopped() || bound == 0) return nullptr;
    int k = searchConnectedComponents(s.comp, nullptr, all.data(), s.g.n, s.g);
    return greedyDecomposeComponents(s, k, 0, bound);
  }
  return greedyDecompose(s, 0, bound, 1);
}

// ---------------------------------------------------------------- separator method

namespace {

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
  const int full = s.cfg.nbFlushes;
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
   kSearchRulesMinSet vertices. Traced on grid-like and random sparse graphs of
   200,000 and 1,000,000 vertices, the best score of a top set's search rises by
   a few large steps on grid-like graphs, with gaps of up to 30 pairs between
   them, and by small steady ones on random graphs. Stopped after 12 quiet pairs,
   the sets of at least a sixteenth of a grid-like graph keep on average 94% and
   99% of the score of their 50 pairs at about half their flushes (at 8 quiet
   pairs 93% and 95%, at 4 90% and 93%); on random graphs, where some pair
   nearly always gains, the rule rarely ends a search. Smaller sets, which get
   at most a few tens of flushes on a large graph, and graphs that small keep
   their schedule.
   The stop applies to every first tree (unless -no_hurry): it cost height on
   the shared graphs of 40,000 and 200,000 vertices whose 30 s result is the
   first tree improved (2% and 0.5% with the weighed flushes below), but on the
   55 shared graphs of at least 1024 vertices at 60 s the score was the same
   (53.36 against 53.35, 14 lower and 17 higher, the spread of two runs), and
   the first tree of a grid-like graph of 1,000,000 vertices took 20.1 s
   instead of 23.6 s. The weighed flushes (flushesForSet) only apply once the
   first tree is late: from the first set searched after the search has taken
   half the time limit (see Search::hurryDue). A later
   run costs at least as much as the first tree, so a first tree not done by
   then is the answer at the limit, and at full schedule it may come past the
   limit; one that comes before leaves the rest of the time to improving it
   (with a quarter, the first tree of the 200,000-vertex graph above, which
   comes at about 14 s of 30 after the greedy runs, was hurried). From then on
   every set's search also ends once it has taken its share of the time left
   (see Search::setOverdue). */
int flushStallPairs(const Search& s, int k) {
  return s.firstSeparatorTree && s.cfg.hurryFirstTree != 0 && k >= kSearchRulesMinSet ? kFirstTreeStallPairs : 0;
}

Node* decompose(Search& s, int* list, int k, int* marks, int depth, int budget) {
  const Graph& g = s.g;
  s.nbCallsDecompose++;
  if (s.cfg.trace) std::fprintf(s.out, "[%d] call %d  n=%d   \n", depth, s.nbCallsDecompose, k);
  RV_ASSERT(depth <= g.n, "decompose", "src/decompose", "depth <= g->n");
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
      if (s.cfg.trace) std::fprintf(s.out, "components: %d   ", c);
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

  const int e = initializeNbNeighbors(s, list, k, marks);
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
      s.elapsedSeconds() >= s.cfg.time_limit) {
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
  const bool hurryable = s.cfg.hurryFirstTree != 0 && s.firstSeparatorTree && k >= kSearchRulesMinSet;
  s.hurrySetSize = hurryable ? k : 0;
  s.hurrySetStart = hurryable ? s.clock.now() : 0;
  if (s.cfg.useFlow && !s.flowSkipped && (k >= s.cfg.flowMin || s.quickTree || s.flowAllSets)) {
    if (k < s.cfg.flowMin && s.quickTree) s.quickFlowSets++;
    found = flowCutSeparator(s, list, k, sepr, nbRuns, depth);
    gaveUp = s.flow.lastGaveUp;
  }
  if (!found && !s.stopped()) {
    if (hurryable && !s.hurriedFirstTree) s.hurriedFirstTree = s.hurryDue(s.clock.now());
    const int flushes = flushesForSet(s, k);
    const int stall = flushStallPairs(s, k);
    // Only a search that may make fewer flushes reads the clock for the credit.
    const bool fewer = flushes < s.cfg.nbFlushes || stall > 0;
    const int64_t t0 = fewer ? nanosNow(s) : 0;
    found = searchSeparator(s, list, k, sepr, nbRuns, flushes, depth, stall);
    const int64_t made = s.ss.flushesMade;
    const int64_t full = static_cast<int64_t>(nbRuns) * s.cfg.nbFlushes;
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
    s.ss.nbNInABCopy[v] = 0;
  }

  const int nA = sepr.A.n, nB = sepr.B.n, nC = sepr.C.n;
  s.runLargestSeparator = std::max(s.runLargestSeparator, nC);
  ParentSeparatorFrame parentFrame(s, nC);
  Node* top = makeSingleBranch(s.theNodes.data(), sepr.C.val, nC, s.ss.nbNInABCopy.data(), s.bottomNode);
  Node* bottom = nC > 0 ? s.bottomNode : nullptr;
  for (int i = 0; i < nC; i++) marks[sepr.C.val[i]] = -1;
  if (s.cfg.trace) std::fprintf(s.out, "   sep: %d,%d,%d\n", nA, nB, nC);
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
  RV_ASSERT(root == nullptr || root->next == nullptr || depth > 0 || !s.graphConnected, "decompose", "src/decompose",
            "(root->next == NULL) || (depth > 0)");
  return root;
}

// ---------------------------------------------------------------- run driver

namespace {

// Picks the tallest tree of a forest for improvement: it is cut off the chain
// (the chain is not read after a run) and the height of the others is kept aside,
// so that every recorded height is that of the whole forest.
Node* tallestTree(Search& s, Node* forest) {
  Node* best = forest;
  for (Node* r = forest; r != nullptr; r = r->next)
    if (r->height > best->height) best = r;
  int rest = 0;
  for (Node* r = forest; r != nullptr; r = r->next)
    if (r != best) rest = std::max(rest, r->height);
  s.forestRestHeight = rest;
  best->next = nullptr;
  return best;
}

// Relinks theNodes from bestTree and returns the tallest of its trees.
Node* rebuildBestTree(Search& s) {
  const int n = s.g.n;
  Node* nodes = s.theNodes.data();
  for (int v = 0; v < n; v++) nodes[v].father = nodes[v].fbs = nodes[v].next = nullptr;
  Node* roots = nullptr;
  for (int v = 0; v < n; v++) {
    Node* x = &nodes[v];
    if (s.bestTree[v] == 0) {
      x->next = roots;
      roots = x;
    } else {
      Node* f = &nodes[s.bestTree[v] - 1];
      x->father = f;
      x->next = f->fbs;
      f->fbs = x;
    }
  }
  for (Node* r = roots; r != nullptr; r = r->next) updateDepthsAndHeights(r, 0);
  return roots == nullptr ? nullptr : tallestTree(s, roots);
}

// Until the separator method has built a first tree by the engine rule in force,
// every set gets a single separator run, so that a first tree comes at a small
// fraction of the cost of a full run (a quick tree before it, if any, does not
// count: its engine rule is another). Afterwards a run gets nbRunsSeparation
// runs per set, unless runs that costly could not end within the time left: a
// run of r searches per set costs about r times the first one, and a run cut
// off by the time limit is lost.
int separatorRunsForThisRun(const Search& s, int64_t now, int64_t firstTreeTicks) {
  const int full = s.cfg.nbRunsSeparation;
  if (firstTreeTicks == 0) return 1;
  const int64_t left = static_cast<int64_t>(s.cfg.time_limit) * 1000000 - (now - s.clockStart());
  if (firstTreeTicks * full <= left) return full;
  const int64_t r = left / (2 * firstTreeTicks);
  return static_cast<int>(std::clamp<int64_t>(r, 1, full));
}

// A greedy run of the hybrid method before any tree ends at this share of the time limit.
constexpr int64_t kGreedyFirstShare = 4;

// Exact search, measured on the shared small instances: the whole graph is solved
// exactly up to this many vertices, within this share of the processor time in
// slices of at least this many microseconds; subtrees of at most this many vertices
// are re-solved, each within this many microseconds at first, and larger ones get
// top windows of at most this many vertices.
constexpr int kWholeExactMaxVertices = 1000;
constexpr double kWholeExactShare = 0.5;
constexpr int64_t kWholeExactSlice = 20000;
constexpr int kSubtreeMaxVertices = 64;
constexpr int64_t kSubtreeTicks = 5000;
constexpr int kWindowMaxVertices = 64;
// Of this many slices of the whole-graph search, all but one go to the
// bottom-up decision (see WholeExact).
constexpr int kWholeExactTurns = 6;
// The top-chain search of the whole graph: its share of the processor time, on
// top of the whole-graph share, and the part of the memory allowed to the
// whole-graph bottom-up decision that its own decisions may take besides.
constexpr double kTopChainShare = 0.1;
// The annealing of elimination orders runs on graphs of at most
// Settings::annealMaxVertices vertices, in slices of at least kWholeExactSlice
// (the first one that long whatever its credit), with walks short enough for
// its share of the time limit to hold kAnnealMinWalks of them at the rate of
// its moves so far; it waits while that would leave fewer than
// kAnnealMinMovesPerVertex (see Annealing). Measured
// side by side against stopping below 4 walks of 1000 moves per vertex, two
// runs each: the shared exact graphs of 160-500 vertices at 10 s 10 -> 12 and
// 12 -> 12 of 12 at the known depth; the heur graphs of 150-1000 vertices at
// 60 s 24.68 -> 24.76 and 24.74 -> 24.70 of 25 (heur_057 and heur_067 lower in
// both). The size limit: see Settings::annealMaxVertices.
constexpr int kAnnealMinWalks = 4;
constexpr int kAnnealMinMovesPerVertex = 100;
constexpr int64_t kChainMemoDivisor = 4;
// The bottom-up decisions' part of the whole-graph share (all slices but one of
// kWholeExactTurns), and the processor time a decision must have taken for the
// growth from it to the next to be read: the decisions of a few milliseconds
// grow faster than the later ones (exact_073: 6 times from 2 to 12 ms, then 4,
// 3.5 and 3.3 times up to 2.4 s).
constexpr double kBottomUpShare = kWholeExactShare * (kWholeExactTurns - 1) / kWholeExactTurns;
constexpr int64_t kDecisionMeasurable = kWholeExactSlice;
// The growth read from two decisions misses that of the next ones by up to a
// third, which over the three or four decisions that settle a graph compounds
// to about this factor (exact_073 on a loaded machine: 4.4 from 22 to 96 ms,
// predicting 10.4 s for its decisions of k = 13 to 15, which take 3.3 s at
// growths of 3.5, 4.1 and 3.3). So the decisions yield only when predicted to
// take this many times their share of the time left; the ones that cannot end
// are predicted far above it (exact_075 at 0.64 s of 10: about 3,000 s against
// 3.9 s). Measured side by side against twice the share, the whole exact set
// at 10 s, two runs: 82 -> 83 and 82 -> 82 at the known depth.
constexpr double kHopelessFactor = 4.0;

// Processor time that an engine given share of the time used so far may still
// take at now, having taken ticks: negative once it is spent.
int64_t creditOf(const Search& s, double share, int64_t now, int64_t ticks) {
  return static_cast<int64_t>(share * static_cast<double>(now - s.clockStart())) - ticks;
}

// The end of a slice of that credit: at least kWholeExactSlice long, never past end.
int64_t sliceEndOf(int64_t now, int64_t credit, int64_t end) {
  return std::min(end, now + std::max(credit, kWholeExactSlice));
}

// The whole-graph exact search while the graph is small: in turns with the runs,
// within its share of the time so far, in slices of the credit left. Its slices
// go to two searches that both go on from where they stopped: five of six to the
// bottom-up decision of "depth at most k?" for k rising from the lower bound (a
// no raises the bound, a yes is an optimal forest), which proves bounds far
// faster on the shared small instances, and one to the root-first search, which
// decides the best height minus one from the bound proven so far: on dense
// graphs, where the bottom-up decision builds few sets at a high cost, it
// answers within a fraction of a second (measured: with no root-first slices
// two dense graphs lost their proof in 10 s, with one of three two sparse ones
// did not get theirs). Records a lower tree and raises lowerBound.
//
// While the option is on, the top-chain search (TopChainSearch) on the best tree
// has slices of its own, within a share of its own taken from the runs, until
// it has no prefix left for that tree. Measured on the shared small instances
// whose best tree stayed one above the known depth: four of eight got a lower
// tree this way within 0.6 s, where neither the bottom-up decision of the whole
// graph at that height (3.9 s to over 60 s) nor the root-first search (2 of 8 in
// 30 s) got it. Its time comes from the runs, not from the two searches above:
// taking one of their slices cost a proof that came at 9.4 s of 10 s; the runs
// settle within half a second on the graphs of the exact set.
//
// While their option is on, the bottom-up decisions pause when they cannot
// settle the graph in time (bottomUpHopeless), and their share goes to the
// annealing. The other way round, while the decisions left are predicted to
// settle the graph within what the two shares together hold until the time
// limit (onCourse), the annealing lends its share to them: a yes from them is an
// optimal tree, so the annealing's walks could only find it earlier by chance.
// Measured side by side at 10 s on the shared exact set, four runs: proven
// optimal 72 -> 73, 71 -> 73, 71 -> 73 and 71 -> 73, the known depth reached on
// all 83 in each but the last lending run (exact_199, where nothing is lent);
// exact_111 and exact_147 proven where they were not, exact_073, 103, 123 and
// 161 proven 1.5-2.5 s sooner. On the heur graphs of at most 1000 vertices the
// decisions are hardly ever on course (33.79 -> 33.78 of 34 at 60 s).
struct WholeExact {
  explicit WholeExact(int64_t chainMemoBytes) : chain(chainMemoBytes) {}

  bool on = false, loaded = false, done = false, chainOn = false;
  int turn = 0;
  int64_t ticks = 0;
  // Whether the bottom-up decisions yield their share while they cannot settle
  // the graph, whether they do now, and their processor time.
  bool yields = true, idle = false;
  int64_t bottomUpTicks = 0;
  // The annealing's share of the processor time when it lends it (0 when it
  // does not), and the processor time it has lent so far.
  double lendShare = 0.0;
  int64_t borrowed = 0, lastStep = -1;
  // The k of the decision under way and its processor time so far; the costs of
  // the last two decisions ended (costs[1] the later) and how many have ended.
  int decidingK = -1;
  int64_t decidingTicks = 0;
  int64_t costs[2] = {0, 0};
  int decided = 0;
  // Depth of each vertex in the best tree, the ranks of the root-first search:
  // refreshed whenever the best height has changed since (rankedHeight).
  std::vector<int> depth, stack;
  int rankedHeight = -1;

  // The top-chain search, the best height it was started on, whether it has
  // prefixes left to try there, and its processor time.
  TopChainSearch chain;
  int chainHeight = -1;
  bool chainBusy = false;
  int64_t chainTicks = 0;

  // The root-first search tries first, in every set, the vertices that are
  // highest in the best tree: the separators the heuristic found are the likely
  // top of a tree one lower, so a yes can come after far fewer nodes (measured
  // on a graph of 50 vertices: from one tree a forest one lower within 2 s
  // instead of none in 20 s; from two other trees of that height none in 10 s).
  void rankByBestTree(Search& s) {
    if (rankedHeight == s.bestHeight) return;
    rankedHeight = s.bestHeight;
    forestDepths(s.bestTree, 1, depth, stack);
    s.exactWhole.setRootRanks(depth);
  }

  // A slice of the top-chain search when its share allows, until it has no
  // prefix left to try on the best tree.
  void chainStep(Search& s, int64_t now, int64_t end) {
    if (chainHeight != s.bestHeight) {
      chainHeight = s.bestHeight;
      chain.start(s.g, s.bestTree);
      chainBusy = true;
    }
    const int64_t credit = creditOf(s, kTopChainShare, now, chainTicks);
    if (!chainBusy || credit < 0) return;
    const int r = chain.step(sliceEndOf(now, credit, end));
    if (r == TopChainSearch::Yes) record(s, chain.tree(), chain.height(), false);
    chainBusy = r == TopChainSearch::Aborted;
    chainTicks += s.clock.now() - now;
  }

  // A lower forest (parents -1 for a root) becomes the best record; built: made
  // by the exact search itself, not from the best tree (the top-chain search).
  void record(Search& s, const std::vector<int>& p, int height, bool built) {
    if (height >= s.bestHeight) return;
    for (int v = 0; v < s.g.n; v++) s.bestTree[v] = p[v] + 1;
    recordOwnBest(s, height, s.cfg.modeEvalSeparator);
    if (built) noteBuilt(s, height, s.bestTree);
  }

  // Processor time the bottom-up decisions from lowerBound to the best height
  // minus one are predicted to take, -1 while no prediction can be read.
  double predictedTicksLeft(const Search& s, int lowerBound) const {
    if (decided < 2 || lowerBound >= s.bestHeight) return -1;
    return predictedDecisionTicks(costs[0], costs[1], lowerBound == decidingK ? decidingTicks : 0,
                                  s.bestHeight - lowerBound);
  }

  // Whether the bottom-up decisions still to make, of k = lowerBound up to the
  // best height minus one (those that settle the graph: a yes is a lower tree, a
  // no at the last proves the best tree optimal), would take more processor time
  // than kHopelessFactor times what their share of the time left holds. Each
  // decision costs a few times the one before (on the shared small instances 2.3
  // to 10 times), so the cost of the next ones is read from the last two, once
  // both took long enough to be measured. A lower best height or a raised bound
  // can make them worth it again.
  bool bottomUpHopeless(const Search& s, int lowerBound, int64_t now, int64_t credit) const {
    const double total = predictedTicksLeft(s, lowerBound);
    const double budget = kBottomUpShare * static_cast<double>(s.limitEnd() - now) +
                          static_cast<double>(std::max<int64_t>(credit, 0));
    return total >= 0 && total > kHopelessFactor * budget;
  }

  // Whether the bottom-up decisions still to make are predicted to end within
  // what their share and the annealing's hold until the time limit.
  bool onCourse(const Search& s, int lowerBound, int64_t now) const {
    if (lendShare <= 0.0 || idle) return false;
    const double total = predictedTicksLeft(s, lowerBound);
    return total >= 0 && total <= (kBottomUpShare + lendShare) * static_cast<double>(s.limitEnd() - now);
  }

  // A bottom-up slice: decisions of k rising from lowerBound until the slice
  // ends; the cost of each one ended is kept for bottomUpHopeless.
  void bottomUpSlice(Search& s, int& lowerBound, int64_t sliceEnd) {
    while (lowerBound < s.bestHeight) {
      const int k = lowerBound;
      if (k != decidingK) {
        decidingK = k;
        decidingTicks = 0;
      }
      const int64_t t0 = s.clock.now();
      const int r = s.bottomUp.decide(k, sliceEnd);
      decidingTicks += s.clock.now() - t0;
      if (r == BottomUpDepth::No) {
        costs[0] = costs[1];
        costs[1] = decidingTicks;
        decided++;
        lowerBound = k + 1;
        continue;
      }
      if (r == BottomUpDepth::Yes) {
        // A forest of height at most k while k is a proven lower bound: of height k.
        record(s, s.bottomUp.parents(), k, true);
        lowerBound = std::max(lowerBound, s.bestHeight);
      }
      break;
    }
  }

  void step(Search& s, const std::vector<int>& all, int& lowerBound) {
    if (!on || done) return;
    const int64_t end = s.limitEnd();
    if (chainOn && s.clock.now() < end) {
      chainStep(s, s.clock.now(), end);
      if (lowerBound >= s.bestHeight) return;
    }
    const int64_t now = s.clock.now();
    if (now >= end) return;
    // While the bottom-up decisions cannot settle the graph in time, only the
    // root-first search goes on, within its own part of the share; the bottom-up
    // part goes to the annealing (see bottomUpShareFreed) or to the runs.
    const bool wasIdle = idle;
    idle = yields && bottomUpHopeless(s, lowerBound, now, creditOf(s, kBottomUpShare, now, bottomUpTicks));
    if (s.cfg.trace && idle != wasIdle)
      std::fprintf(s.out, "bottom-up decisions %s at k = %d, best height %d, %.2f s: last two %.3f and %.3f s\n",
                   idle ? "idle" : "resumed", lowerBound, s.bestHeight, static_cast<double>(now - s.clockStart()) / 1e6,
                   static_cast<double>(costs[0]) / 1e6, static_cast<double>(costs[1]) / 1e6);
    // The annealing's share of the time since the last step, lent while on course.
    if (lastStep >= 0 && onCourse(s, lowerBound, now))
      borrowed += static_cast<int64_t>(lendShare * static_cast<double>(now - lastStep));
    lastStep = now;
    const int64_t credit = idle ? creditOf(s, kWholeExactShare - kBottomUpShare, now, ticks - bottomUpTicks)
                                : creditOf(s, kWholeExactShare, now, ticks) + borrowed;
    if (credit < 0) return;
    if (!loaded) {
      s.exactWhole.load(s.g, all.data(), s.g.n);
      s.exactWhole.setFromUpper(true);
      s.bottomUp.load(s.g, all.data(), s.g.n);
      loaded = true;
    }
    const int64_t sliceEnd = sliceEndOf(now, credit, end);
    if (!idle && turn++ % kWholeExactTurns != kWholeExactTurns - 1) {
      bottomUpSlice(s, lowerBound, sliceEnd);
      bottomUpTicks += s.clock.now() - now;
    } else {
      rankByBestTree(s);
      s.exactWhole.raiseLowerBound(lowerBound);
      const ExactOutcome out = s.exactWhole.solve(s.bestHeight, sliceEnd);
      lowerBound = std::max(lowerBound, out.lowerBound);
      if (out.found) record(s, s.exactWhole.parents(), out.height, true);
      if (out.complete) done = true;
    }
    ticks += s.clock.now() - now;
  }

  // The share of the processor time the bottom-up decisions leave while they cannot settle the graph.
  double bottomUpShareFreed() const { return on && !done && idle ? kBottomUpShare : 0.0; }
};

// The annealing of elimination orders, in slices of processor time when its
// share allows: its own share with freedShare on top (the part the bottom-up
// decisions leave while they idle), less the time it has lent to them while they
// were on course; a lower forest becomes the best record.
// After its first slice, the walks are made short enough for the share it has
// to hold kAnnealMinWalks of them at the rate of its moves so far (at most
// Settings::annealWalkMax moves per vertex), and it waits while that would
// leave fewer than kAnnealMinMovesPerVertex: a freed share can make them fit
// again. With Settings::annealShortWalks off, walks of
// OrderAnnealing::kMovesPerVertex and a stop for good once its own share does
// not hold kAnnealMinWalks of them.
struct Annealing {
  bool on = false, waiting = false;
  int64_t ticks = 0;

  // Moves per vertex of kAnnealMinWalks walks that fill share of the time limit at the rate so far.
  double movesPerVertexIn(const Search& s, double share) const {
    const double shareTicks = share * static_cast<double>(s.cfg.time_limit) * 1e6;
    return static_cast<double>(s.anneal.moves()) / static_cast<double>(ticks) * shareTicks /
           (static_cast<double>(kAnnealMinWalks) * s.g.n);
  }

  // Fits the next walks to share; false (waiting) when they would be too short.
  bool fitWalks(Search& s, double share) {
    const double perVertex = movesPerVertexIn(s, share);
    const bool fits = perVertex >= kAnnealMinMovesPerVertex;
    if (fits) s.anneal.setMovesPerVertex(std::min<int64_t>(s.cfg.annealWalkMax, static_cast<int64_t>(perVertex)));
    if (s.cfg.trace && fits == waiting)
      std::fprintf(s.out, "annealing %s at %.2f s: %d walks in its share of %.0f %% would have %.0f moves per vertex\n",
                   fits ? "resumed" : "waits", static_cast<double>(s.clock.now() - s.clockStart()) / 1e6,
                   kAnnealMinWalks, share * 100.0, perVertex);
    waiting = !fits;
    return fits;
  }

  void step(Search& s, double freedShare, int64_t lent) {
    const int64_t now = s.clock.now();
    const int64_t end = s.limitEnd();
    const bool shortWalks = s.cfg.annealShortWalks != 0;
    const double share = s.cfg.annealShare / 100.0 + freedShare;
    const int64_t credit = creditOf(s, share, now, ticks) - lent;
    if (credit < 0 || now >= end) return;
    if (waiting && !fitWalks(s, share)) return;
    // The first slice is a short one whatever the credit (which is a share of the
    // time the first tree took, seconds on large graphs): the walks are fitted
    // to the rate of its moves.
    const bool firstSlice = ticks == 0;
    const int64_t sliceEnd = firstSlice ? std::min(end, now + kWholeExactSlice) : sliceEndOf(now, credit, end);
    if (firstSlice) s.anneal.load(s.g);
    const int h = s.anneal.run(s.bestTree, sliceEnd, s.rng);
    if (h < s.bestHeight) {
      s.bestTree = s.anneal.parents();
      recordOwnBest(s, h, s.cfg.modeEvalSeparator);
      noteBuilt(s, h, s.bestTree);
    }
    ticks += std::max<int64_t>(1, s.clock.now() - now);
    if (shortWalks) {
      fitWalks(s, share);
    } else if (const double perVertex = movesPerVertexIn(s, s.cfg.annealShare / 100.0);
               perVertex < OrderAnnealing::kMovesPerVertex) {
      on = false;
      if (s.cfg.trace)
        std::fprintf(s.out, "annealing stopped: %d walks in its share would have %.0f moves per vertex\n",
                     kAnnealMinWalks, perVertex);
    }
  }
};

// The subtree re-solve of the run's forest in theNodes when it is no higher than
// the best record, within as much processor time as the run took to build it or
// a sixteenth of the time left, whichever is more; a lower result becomes the
// best record.
void resolveRunTree(Search& s, int runHeight, std::vector<int>& parent, int64_t runTicks) {
  if (runHeight > s.bestHeight) return;
  nodeParents(s, parent);
  const int64_t limit = s.limitEnd();
  const int64_t now = s.clock.now();
  const int64_t end = std::min(limit, now + std::max(runTicks, (limit - now) / 16));
  const int h = resolveSubtrees(s.g, s.exactPart, s.resolve, parent, kSubtreeMaxVertices, kSubtreeTicks, end,
                                kWindowMaxVertices);
  // Its per-vertex tables serve one call: released, so that searches outside a
  // re-solve hold none; what it learnt about the problems it met is kept.
  releaseResolveTables(s.resolve);
  if (h < s.bestHeight) {
    s.bestTree.swap(parent);
    recordOwnBest(s, h, s.cfg.modeEvalSeparator);
  }
}

}  // namespace

double predictedDecisionTicks(int64_t before, int64_t last, int64_t spent, int decisions) {
  if (before < kDecisionMeasurable) return -1;
  const double growth = std::max(2.0, static_cast<double>(last) / static_cast<double>(before));
  // The decision under way: what the growth predicts, and at least what it has
  // taken once it has outrun that (then the ones after it grow from there).
  double next = std::max(static_cast<double>(last) * growth, static_cast<double>(spent));
  double total = next - static_cast<double>(spent);
  for (int i = 1; i < decisions; i++) {
    next *= growth;
    total += next;
  }
  return total;
}

namespace {

int clampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v)); }

}  // namespace

void testDecompose(Search& s) {
  Settings& cfg = s.cfg;
  const Graph& g = s.g;
  const int n = g.n;
  if (cfg.perForceChoiceNotInC == -1) cfg.perForceChoiceNotInC = n <= 7600 ? 0 : 10;

  std::vector<int> list(static_cast<size_t>(n)), marks(static_cast<size_t>(n));
  allocAndInitializeDecomposition(s);
  allocConnectionsHeap(s.con, g);
  // Grows with the splits on the deepest recursion path (SizesFrame).
  s.splitSizes.assign(64, 0);
  s.splitSizesTop = 0;

  // The greatest lower bound proven; with the exact search on, the search ends
  // once the best tree reaches it.
  int lowerBound = cheapLowerBound(g);
  const bool exactOn = cfg.useExact != 0;
  // Without improvement (-no_improve) the steps that change a built tree, the
  // subtree re-solve and the top-chain search, are off too.
  const bool improving = cfg.searchEjectionsInCriticalBranch == 1 || cfg.pullUpIndependentSubtrees == 1;
  WholeExact whole(s.bottomUp.memoBytes() / kChainMemoDivisor);
  whole.chain.setClock(&s.clock);
  whole.on = exactOn && n >= 1 && n <= kWholeExactMaxVertices;
  whole.chainOn = cfg.topChainExact != 0 && improving;
  whole.yields = cfg.bottomUpYields != 0;
  // The vertices in ascending order, read only by the whole-graph exact search
  // and by the greedy runs of a disconnected graph (its component split).
  std::vector<int> all(whole.on || !s.graphConnected ? static_cast<size_t>(n) : 0);
  for (size_t v = 0; v < all.size(); v++) all[v] = static_cast<int>(v);
  std::vector<int> runParent(static_cast<size_t>(n));
  // Like the exact search, the annealing works in slices of processor time: off
  // with it, so that runs within a budget stay reproducible.
  Annealing anneal;
  anneal.on = exactOn && cfg.annealShare > 0 && n >= 2 && n <= cfg.annealMaxVertices;
  whole.lendShare = anneal.on && cfg.annealLends != 0 ? cfg.annealShare / 100.0 : 0.0;

  // The lowest tree the runs built, which bounds the next runs (the summary's
  // hdec also counts the trees the exact search and the annealing built).
  int hdec = n + 1;
  s.builtHeight = n + 1;
  // The empty graph has the empty forest, of height 0, before any run; every run
  // builds that forest again and counts as successful.
  if (n == 0) {
    hdec = s.bestHeight = s.builtHeight = 0;
    s.bestEvalMode = cfg.modeEvalSeparator;
  }

  int runsMade = 0, successfulRuns = 0;
  int separatorRuns = 0;
  int budget = cfg.nb_runs;
  int64_t decompositionTicks = 0, improvementTicks = 0;
  int64_t firstTreeTicks = 0;  // processor time of the separator method's first tree
  // On a graph large enough for the flow engine, the separator method's very
  // first tree is a quick one (the flow engine on every set, see Search::quickTree).
  bool quickTreePending = cfg.useFlow != 0 && cfg.flowMin > 0 && n >= cfg.flowMin;
  // The hybrid method alternates greedy runs and separator runs, each method
  // bounded by the lowest tree it built itself. Greedy runs stop once three have
  // failed before any succeeded (graphs whose greedy trees pass the depth limit).
  int hdecOf[2] = {n + 1, n + 1};
  bool greedyUseful = true;
  int greedyFailures = 0, greedySuccesses = 0;

  // The hybrid method ends with a tree whatever its budget: while no tree exists,
  // a failed greedy run is followed by a separator run past the budget.
  bool greedyFailedLast = false;
  while (runsMade < budget || (cfg.algo == 2 && greedyFailedLast && s.bestHeight > n)) {
    const bool pastBudget = runsMade >= budget;
    if (exactOn && s.bestHeight <= n) {
      if (lowerBound < s.bestHeight) whole.step(s, all, lowerBound);
      if (lowerBound >= s.bestHeight || s.stopped()) break;
    }
    if (anneal.on && s.bestHeight <= n) {
      anneal.step(s, whole.bottomUpShareFreed(), whole.borrowed);
      if ((exactOn && lowerBound >= s.bestHeight) || s.stopped()) break;
    }
    const int64_t t0 = processorClock();
    const int64_t c0 = s.clock.now();
    // Past the time limit no run starts, except in the hybrid method while no tree
    // exists after a first run: then a run of the separator method, which goes on
    // until its tree is built. A time limit of 0 still starts nothing.
    const bool pastLimit = (t0 - s.startTime) / 1000000 >= cfg.time_limit;
    if (pastLimit && (cfg.algo != 2 || s.bestHeight <= n || runsMade == 0)) break;
    const int method =
        cfg.algo != 2 ? cfg.algo : (greedyUseful && !pastLimit && !pastBudget && runsMade % 2 == 0 ? 1 : 0);
    const int methodHdec = cfg.algo == 2 ? hdecOf[method] : hdec;
    if (method == 0) {
      s.runsPerSeparatorSearch = separatorRunsForThisRun(s, c0, firstTreeTicks);
      s.firstSeparatorTree = firstTreeTicks == 0;
      s.flushNanosSpared = 0;
      s.runLargestSeparator = s.parentSeparator = 0;
      s.hurriedFirstTree = false;
      s.quickTree = quickTreePending;
      s.quickFlowSets = 0;
      // A graph too small for the flow engine on its top sets gets both engines in
      // turn: every other separator run gives every set to the flow engine. The
      // two build different trees and each finds lower ones than the other on
      // some graphs. Measured at 10 s on the shared exact graphs (all below 500
      // vertices): 75 -> 79 at the known depth, lower on 12, higher on 2; with
      // the flow engine in every run 77. Above -flow_min, where every run's top
      // sets already get the flow engine, giving it the small sets of every run
      // too made some road networks of 20,000-50,000 vertices 4-16 % higher.
      s.flowAllSets = cfg.useFlow != 0 && n < cfg.flowMin &&
                      (cfg.flowSmall == 1 || (cfg.flowSmall == 2 && separatorRuns % 2 == 1));
      separatorRuns++;
      initializePriorities(s);
      for (int v = 0; v < n; v++) list[v] = marks[v] = v;
    }
    initConHeap(s.con, g, s.rng);
    int bound = cfg.noSwapsInFirstRuns == 1
                    ? clampToInt(static_cast<int64_t>(methodHdec) + 1)
                    : clampToInt((100 + static_cast<int64_t>(cfg.depthThreshold)) * methodHdec / 100);
    s.forestRestHeight = 0;
    // While no tree exists, a greedy run of the hybrid method ends, failed, once
    // the search has taken 1 / kGreedyFirstShare of the time limit, so that the
    // separator method's first tree comes in time. A greedy run fails at a
    // depth of 777 levels, and each level searches the components of what is
    // left: on large graphs whose trees are deeper (random sparse ones of
    // 1,000,000 and 3,000,000 vertices) a greedy run takes 61 and 215 s to fail.
    // On the shared graphs the longest greedy run takes 4.7 s.
    s.greedyRunEnd = method == 1 && cfg.algo == 2 && cfg.hurryFirstTree != 0 && s.bestHeight > n
                         ? s.clockStart() + static_cast<int64_t>(cfg.time_limit) * 1000000 / kGreedyFirstShare
                         : kNoEnd;
    Node* root = method == 0 ? decompose(s, list.data(), n, marks.data(), 0, bound) : greedyRun(s, bound, all);
    s.greedyRunEnd = kNoEnd;
    runsMade++;
    if (s.stopped()) break;
    decompositionTicks += processorClock() - t0;
    if (n == 0) {
      successfulRuns++;
      continue;
    }
    greedyFailedLast = method == 1 && root == nullptr;
    if (method == 1 && cfg.algo == 2) {
      if (root != nullptr)
        greedySuccesses++;
      else if (++greedyFailures >= 3 && greedySuccesses == 0)
        greedyUseful = false;
    }
    if (root == nullptr) {
      if (method == 0 && cfg.nbRunsSeparation <= 49) cfg.nbRunsSeparation++;
      continue;
    }
    if (method == 0 && s.quickTree) quickTreePending = false;
    // A quick tree that gave no small set to the flow engine (it gave up above
    // them) was built by the engine rule in force: it is the first tree.
    if (method == 0 && firstTreeTicks == 0 && (!s.quickTree || s.quickFlowSets == 0)) {
      // The time of a run whose every set would have had nbFlushes.
      firstTreeTicks = std::max<int64_t>(1, s.clock.now() - c0 + s.flushNanosSpared / 1000);
    }
    const int runHeight = forestHeight(root);
    hdec = std::min(hdec, runHeight);
    hdecOf[method] = std::min(hdecOf[method], runHeight);
    if (runHeight < s.builtHeight) {
      nodeParents(s, runParent);
      noteBuilt(s, runHeight, runParent);
    }
    Node* tree = tallestTree(s, root);
    updateBestDecomposition(s, tree);
    successfulRuns++;

    if (cfg.noSwapsInFirstRuns == 1) {
      if (s.elapsedSeconds() < static_cast<int64_t>(cfg.time_limit) * cfg.timeWithNoSwaps / 100) continue;
      tree = rebuildBestTree(s);
      cfg.noSwapsInFirstRuns = 0;
      budget = 1000000;
    }

    const int64_t t1 = processorClock();
    const int64_t c1 = s.clock.now();
    releaseFlow(s.flow);
    if (tree != nullptr && (cfg.searchEjectionsInCriticalBranch == 1 || cfg.pullUpIndependentSubtrees == 1)) {
      Node* improved = makeEjectionsInCriticalBranch(s, tree);
      releaseForEjections(s);
      if (improved != nullptr) {
        updateBestDecomposition(s, improved);
        tree = improved;
      }
    }
    if (tree != nullptr && exactOn && improving && !s.stopped())
      resolveRunTree(s, std::max(tree->height, s.forestRestHeight), runParent, c1 - c0);
    improvementTicks += processorClock() - t1;
    if (s.stopped()) break;
  }

  // Stopped by a signal before any tree existed: a depth-first-search forest is an
  // elimination tree of any graph and takes linear time, so the user still gets a
  // valid tree. A run budget or time limit of 0 asks for no tree and gets none.
  if (stopSignal && s.bestHeight > n && runsMade > 0) {
    DfsForestWork work;
    const int h = dfsForest(g, s.bestTree.data(), work);
    recordOwnBest(s, h, s.bestEvalMode);
    noteBuilt(s, h, s.bestTree);
  }

  if (cfg.trace)
    std::fprintf(s.out, "processor time: runs %.2f s, whole-graph exact %.2f s (bottom-up %.2f s), top chain %.2f s, "
                 "annealing %.2f s (lent %.2f s)\n", static_cast<double>(decompositionTicks + improvementTicks) / 1e6,
                 static_cast<double>(whole.ticks) / 1e6, static_cast<double>(whole.bottomUpTicks) / 1e6,
                 static_cast<double>(whole.chainTicks) / 1e6, static_cast<double>(anneal.ticks) / 1e6,
                 static_cast<double>(whole.borrowed) / 1e6);
  s.counts = RunCounts{runsMade, successfulRuns, decompositionTicks, improvementTicks, s.builtHeight, lowerBound};
}

int wholeExactMaxVertices() { return kWholeExactMaxVertices; }
