// The run loop of a search: runs of the construction methods in turn with the
// engines' turns, each tree improved and recorded.
#include "run/runloop.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "run/bestrecord.h"
#include "exact/bounds.h"
#include "construct/decompose.h"
#include "construct/dfsforest.h"
#include "construct/dissection.h"
#include "construct/greedy.h"
#include "improve/improve.h"
#include "run/rotation.h"
#include "run/schedule.h"
#include "construct/workspace.h"

namespace ranvik::detail {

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

// Relinks the workspace's nodes from bestTree and returns the tallest of its trees.
Node* rebuildBestTree(Search& s) {
  Node* roots = linkForest(s.work, s.bestTree);
  return roots == nullptr ? nullptr : tallestTree(s, roots);
}

// Until the separator method has built a first tree by the engine rule in force,
// every set gets a single separator run, so that a first tree comes at a small
// fraction of the cost of a full run (a quick tree before it, if any, does not
// count: its engine rule is another). Afterwards a run gets separationRuns
// runs per set, unless runs that costly could not end within the time left: a
// run of r searches per set costs about r times the first one, and a run cut
// off by the time limit is lost. The time left is the search's horizon's
// (Search::horizonEnd: under a run budget, not the time limit's).
int separatorRunsForThisRun(const Search& s, int64_t now, int64_t firstTreeTicks) {
  const int full = s.separatorState.separationRuns;
  if (firstTreeTicks == 0) return 1;
  const int64_t left = s.horizonEnd() - now;
  if (firstTreeTicks * full <= left) return full;
  const int64_t r = left / (2 * firstTreeTicks);
  return static_cast<int>(std::clamp<int64_t>(r, 1, full));
}

// What the improvement reads from the search: it offers every tree it lowers to
// the search's best record.
ImproveContext improveContext(Search& s) {
  auto record = [&s](Node* root) { updateBestDecomposition(s, root); };
  return ImproveContext{s.g, s.cfg.improvement, s.work.theNodes.data(), s.imp, s.clock, s.stopTest(),
                        s.nbCallsEject, record};
}

// Improves the tree of root in place and records it when lower; returns the
// improved tree, or null when the improvement gave none.
Node* improveTree(Search& s, Node* root) {
  ImproveContext improve = improveContext(s);
  Node* improved = makeEjectionsInCriticalBranch(improve, root);
  releaseForEjections(s.imp);
  if (improved != nullptr) updateBestDecomposition(s, improved);
  return improved;
}

// A greedy run of the hybrid method before any tree ends at this share of the time limit.
constexpr int64_t kGreedyFirstShare = 4;

int clampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v)); }

// Under a run budget: the clock's reading (counted work, from 0) at which the
// runs left of the budget end, at the mean work per run so far (before the
// first run, the work so far stands for one run).
int64_t predictedBudgetEnd(int64_t now, int runsMade, int budget) {
  const double end = static_cast<double>(now) * std::max(budget, runsMade) / std::max(1, runsMade);
  return end >= static_cast<double>(kNoEnd) ? kNoEnd : static_cast<int64_t>(end);
}

// The run under way: its method, the clocks at its start (the processor
// clock, the child processes' time, the search's clock), the best height
// before it and the height it may not reach.
struct RunStart {
  RunMethod method = RunMethod::separators;
  int64_t t0 = 0, child0 = 0, c0 = 0;
  int bestBefore = 0;
  int bound = 0;
};

// One search's runs: the set-up, the method of each run and its set-up, the
// recording of its tree, the improvement, and the end of the search.
class RunLoop {
 public:
  explicit RunLoop(Search& s);
  // A tree given to start from (-init) is the first best tree.
  void startFromInitialTree();
  // The runs, until the budget, the time limit, a proven optimum or the stop flag.
  void runAll();
  // The tree of a search that ended without one when one was asked for, the
  // trace line of the engines' times, and the counts.
  void finish();

 private:
  bool engineTurns();
  // The method of the next run, or false when no run is to start.
  bool startRun(RunStart& run);
  void prepareSeparatorRun(int64_t now);
  Node* build(const RunStart& run);
  // The clock's reading at which a greedy run fails (kNoEnd for never).
  int64_t greedyEnd(const RunStart& run) const;
  // Records what the run built (root: its forest, or null): false when the run
  // is over without improvement (no tree, the empty graph, or the first phase
  // of -auto); else tree is the tree to improve and runHeight the run's height.
  bool recordRun(const RunStart& run, Node* root, Node*& tree, int& runHeight);
  void countGreedyRun(const RunStart& run, Node* root);
  void noteFailedRun(const RunStart& run);
  void noteFirstTree(const RunStart& run);
  // Improves the run's tree (improvement, subtree re-solve) and traces the run.
  void improveRun(const RunStart& run, Node* tree, int runHeight);
  // The run's time in the rotation.
  void rotate(const RunStart& run);
  int64_t runMicros(const RunStart& run, int64_t end) const { return end - run.t0 + (s_.childMicros - run.child0); }

  Search& s_;
  const Settings& cfg_;
  const int n_;
  const bool hybrid_;
  const bool improving_;  // the steps that change a built tree run (not -no_improve)
  bool buildingOnly_;     // -auto: its first phase only builds trees
  const bool treeAsked_;  // a time limit and a run budget above 0 ask for a tree
  std::vector<int> list_, marks_;
  int lowerBound_;
  EngineSchedule engines_;
  // The vertices in ascending order, read only by the whole-graph exact search
  // and by the greedy runs of a disconnected graph (its component split).
  std::vector<int> all_;
  std::vector<int> runParent_;
  // The lowest tree the runs built, overall and by each method, which bound the
  // next runs (the summary's hdec also counts the trees the exact search and
  // the annealing built).
  int hdec_;
  int hdecOf_[kRunMethods];
  int runsMade_ = 0, successfulRuns_ = 0;
  int separatorRuns_ = 0;
  int budget_;
  int64_t decompositionTicks_ = 0, improvementTicks_ = 0;
  int64_t firstTreeTicks_ = 0;  // processor time of the separator method's first tree
  // On a graph large enough for the flow engine, the separator method's very
  // first tree is a quick one (the flow engine on every set, see
  // SeparatorMethodState::quickTree).
  bool quickTreePending_;
  int dissections_;  // nested dissection runs made; the searches of a run start at different calls
  // Greedy runs stop once three have failed before any succeeded (graphs whose
  // greedy trees pass the depth limit).
  bool greedyUseful_ = true;
  int greedyFailures_ = 0, greedySuccesses_ = 0;
  // The hybrid method ends with a tree whatever its budget: while no tree exists,
  // a failed greedy run is followed by a separator run past the budget.
  bool greedyFailedLast_ = false;
  MethodRotation rotation_;  // method times are read on the search's clock: counted work under a run budget
};

// Without improvement (-no_improve) the steps that change a built tree, the
// subtree re-solve and the top-chain search, are off too.
bool improvingOn(const Settings& cfg) {
  return cfg.improvement.searchEjectionsInCriticalBranch || cfg.improvement.pullUpIndependentSubtrees;
}

RunLoop::RunLoop(Search& s)
    : s_(s),
      cfg_(s.cfg),
      n_(s.g.n),
      hybrid_(s.cfg.methods.algo == BuildMethod::hybrid),
      improving_(improvingOn(s.cfg)),
      buildingOnly_(s.cfg.methods.noSwapsInFirstRuns),
      treeAsked_(s.cfg.budget.time_limit > 0 && s.cfg.budget.nb_runs > 0),
      list_(static_cast<size_t>(s.g.n)),
      marks_(static_cast<size_t>(s.g.n)),
      lowerBound_(0),
      engines_(s, improving_),
      hdec_(s.g.n + 1),
      hdecOf_{s.g.n + 1, s.g.n + 1, s.g.n + 1},
      budget_(s.cfg.budget.nb_runs),
      quickTreePending_(s.cfg.methods.useFlow && s.cfg.flow.flowMin > 0 && s.g.n >= s.cfg.flow.flowMin),
      dissections_(s.searchIndex) {
  const Graph& g = s.g;
  const int forceChoice = cfg_.separators.perForceChoiceNotInC;
  s.forceChoicePercent = forceChoice != -1 ? forceChoice : n_ <= 7600 ? 0 : 10;
  allocAndInitializeDecomposition(s);
  allocConnectionsHeap(s.con, g);
  // The greatest lower bound proven; with the exact search on, the search ends
  // once the best tree reaches it.
  lowerBound_ = cheapLowerBound(g);
  all_.resize(engines_.wholeGraphExact() || !s.work.graphConnected ? static_cast<size_t>(n_) : 0);
  for (size_t v = 0; v < all_.size(); v++) all_[v] = static_cast<int>(v);
  runParent_.resize(static_cast<size_t>(n_));
  s.builtHeight = n_ + 1;
  // The empty graph has the empty forest, of height 0, before any run; every run
  // builds that forest again and counts as successful.
  if (n_ == 0) {
    hdec_ = s.bestHeight = s.builtHeight = 0;
    s.bestEvalMode = cfg_.separators.modeEvalSeparator;
  }
  const bool nestedOn =
      hybrid_ && cfg_.nested.useNested && n_ >= cfg_.nested.nestedMin && dissectionAvailable();
  rotation_.nestedOn = nestedOn;
  rotation_.followBest = cfg_.ablation.nestedFollowsBest;
}

// The tree given is improved at once (but kept as it is under a time limit or
// budget of 0, which ask for no work); the runs are bounded by the trees they
// build themselves.
void RunLoop::startFromInitialTree() {
  Search& s = s_;
  if (s.initialTree == nullptr || n_ == 0 || s.initialHeight >= s.bestHeight) return;
  s.bestTree = *s.initialTree;
  recordOwnBest(s, s.initialHeight, cfg_.separators.modeEvalSeparator);
  Node* tree = rebuildBestTree(s);
  if (tree != nullptr && improving_ && treeAsked_) improveTree(s, tree);
}

// The engines' turns before a run, which read the horizon; false once the
// search is to end.
bool RunLoop::engineTurns() {
  Search& s = s_;
  if (s.clock.counting()) s.budgetEnd = predictedBudgetEnd(s.clock.now(), runsMade_, budget_);
  const bool goOn = engines_.turns(s, all_, lowerBound_);
  if (s.shared != nullptr && s.boundsShared) s.shared->raiseBound(lowerBound_);
  return goOn;
}

bool RunLoop::startRun(RunStart& run) {
  Search& s = s_;
  run.t0 = processorClock();
  run.child0 = s.childMicros;
  run.c0 = s.clock.now();
  // Past the time limit no run starts, except in the hybrid method while no tree
  // exists after a first run: then a run of the separator method, which goes on
  // until its tree is built. A time limit of 0 still starts nothing.
  const bool pastLimit = run.t0 - s.startTime >= limitMicros(cfg_.budget.time_limit);
  if (pastLimit && (!hybrid_ || s.bestHeight <= n_ || runsMade_ == 0)) return false;
  // The hybrid method's rotation (see MethodRotation), each method bounded by
  // the lowest tree it built itself.
  run.method = hybrid_ ? rotation_.next(runsMade_, greedyUseful_, pastLimit, runsMade_ >= budget_)
                       : runMethodOf(cfg_.methods.algo);
  run.bestBefore = s.bestHeight;
  const int methodHdec = hybrid_ ? hdecOf_[methodIndex(run.method)] : hdec_;
  run.bound = buildingOnly_
                  ? clampToInt(static_cast<int64_t>(methodHdec) + 1)
                  : clampToInt((100 + static_cast<int64_t>(cfg_.separators.depthThreshold)) * methodHdec / 100);
  return true;
}

// The separator method's state for a new run (see SeparatorMethodState) and
// the whole graph as its set.
void RunLoop::prepareSeparatorRun(int64_t now) {
  Search& s = s_;
  // A graph too small for the flow engine on its top sets gets both engines in
  // turn: every other separator run gives every set to the flow engine. The
  // two build different trees and each finds lower ones than the other on
  // some graphs (measured best on the shared exact graphs). Above -flow_min,
  // where every run's top sets already get the flow engine, giving it the
  // small sets too made some road networks higher (bench/results/LOG.md).
  const bool flowAllSets = cfg_.methods.useFlow && n_ < cfg_.flow.flowMin &&
                           (cfg_.flow.flowSmall == FlowSmall::all ||
                            (cfg_.flow.flowSmall == FlowSmall::alternate && separatorRuns_ % 2 == 1));
  s.separatorState.startRun(separatorRunsForThisRun(s, now, firstTreeTicks_), firstTreeTicks_ == 0,
                            quickTreePending_, flowAllSets);
  separatorRuns_++;
  initializePriorities(s.ss, n_, s.streams.separators);
  for (int v = 0; v < n_; v++) list_[v] = marks_[v] = v;
}

// While no tree exists, a greedy run of the hybrid method ends, failed, once
// the search has taken 1 / kGreedyFirstShare of the time limit, so that the
// separator method's first tree comes in time. A greedy run fails at a
// depth of 777 levels, and each level searches the components of what is
// left: on large graphs whose trees are deeper, a greedy run takes minutes to
// fail, while on the shared graphs it ends in seconds (bench/results/LOG.md).
int64_t RunLoop::greedyEnd(const RunStart& run) const {
  const Search& s = s_;
  return run.method == RunMethod::greedy && hybrid_ && cfg_.ablation.hurryFirstTree && s.bestHeight > n_
             ? s.clockStart() + s.firstTreeTicks() / kGreedyFirstShare
             : kNoEnd;
}

// The run's tree by its method, linked in the workspace's nodes; null for none.
Node* RunLoop::build(const RunStart& run) {
  Search& s = s_;
  if (run.method == RunMethod::separators) prepareSeparatorRun(run.c0);
  s.forestRestHeight = 0;
  switch (run.method) {
    case RunMethod::separators: {
      DecomposeContext c = s.separatorContext();
      return decompose(c, list_.data(), n_, marks_.data(), 0, run.bound);
    }
    case RunMethod::greedy: {
      GreedyContext c = s.greedyContext(greedyEnd(run));
      return greedyRun(c, run.bound, all_);
    }
    case RunMethod::nested: {
      DissectionContext c = s.dissectionContext();
      Node* root = dissectionRun(c, dissections_++, runParent_);
      // The child's processor time counts against the time limit as the thread's own.
      s.startTime -= s.childMicros - run.child0;
      return root;
    }
  }
  return nullptr;
}

void RunLoop::rotate(const RunStart& run) {
  Search& s = s_;
  // The child's processor time is the clock's only when it is read, not counted.
  const int64_t child = s.clock.counting() ? 0 : s.childMicros - run.child0;
  rotation_.record(run.method, s.clock.now() - run.c0 + child, s.bestHeight < run.bestBefore);
}

void RunLoop::countGreedyRun(const RunStart& run, Node* root) {
  greedyFailedLast_ = run.method == RunMethod::greedy && root == nullptr;
  if (run.method != RunMethod::greedy || !hybrid_) return;
  if (root != nullptr)
    greedySuccesses_++;
  else if (++greedyFailures_ >= 3 && greedySuccesses_ == 0)
    greedyUseful_ = false;
}

// A run that built no tree within its bound: a separator run that failed makes
// the next full runs search more per set (up to 50 runs).
void RunLoop::noteFailedRun(const RunStart& run) {
  Search& s = s_;
  rotate(run);
  if (run.method == RunMethod::separators && s.separatorState.separationRuns <= 49) s.separatorState.separationRuns++;
  if (s.trace != nullptr)
    std::fprintf(s.trace, "run %d: %s, no tree within %d, %.2f s\n", runsMade_, runMethodName(run.method), run.bound,
                 static_cast<double>(runMicros(run, processorClock())) / 1e6);
}

// The separator method's first tree by the engine rule in force gives the time
// of a full run (a quick tree that gave no small set to the flow engine, which
// gave up above them, was built by that rule too).
void RunLoop::noteFirstTree(const RunStart& run) {
  const SeparatorMethodState& st = s_.separatorState;
  if (run.method != RunMethod::separators) return;
  if (st.quickTree) quickTreePending_ = false;
  if (firstTreeTicks_ == 0 && (!st.quickTree || st.quickFlowSets == 0)) {
    // The time of a run whose every set would have had nbFlushes.
    firstTreeTicks_ = std::max<int64_t>(1, s_.clock.now() - run.c0 + st.flushNanosSpared / 1000);
  }
}

bool RunLoop::recordRun(const RunStart& run, Node* root, Node*& tree, int& runHeight) {
  Search& s = s_;
  if (n_ == 0) {
    successfulRuns_++;
    return false;
  }
  countGreedyRun(run, root);
  if (root == nullptr) {
    noteFailedRun(run);
    return false;
  }
  noteFirstTree(run);
  runHeight = forestHeight(root);
  hdec_ = std::min(hdec_, runHeight);
  int& methodHdec = hdecOf_[methodIndex(run.method)];
  methodHdec = std::min(methodHdec, runHeight);
  if (runHeight < s.builtHeight) {
    nodeParents(s, runParent_);
    noteBuilt(s, runHeight, runParent_);
  }
  tree = tallestTree(s, root);
  updateBestDecomposition(s, tree);
  successfulRuns_++;
  if (!buildingOnly_) return true;
  // -auto: trees only until timeWithNoSwaps percent of the time limit, then the
  // best one improved and the runs go on with improvement.
  if (s.elapsedSeconds() < static_cast<int64_t>(cfg_.budget.time_limit * cfg_.limits.timeWithNoSwaps / 100)) {
    rotate(run);
    return false;
  }
  buildingOnly_ = false;
  budget_ = 1000000;
  tree = rebuildBestTree(s);
  return true;
}

void RunLoop::improveRun(const RunStart& run, Node* tree, int runHeight) {
  Search& s = s_;
  const int64_t t1 = processorClock();
  const int64_t c1 = s.clock.now();
  releaseFlow(s.flow);
  if (tree != nullptr && improving_) {
    Node* improved = improveTree(s, tree);
    if (improved != nullptr) tree = improved;
  }
  if (tree != nullptr && cfg_.methods.useExact && improving_ && !s.stopped()) {
    if (s.clock.counting()) s.budgetEnd = predictedBudgetEnd(s.clock.now(), runsMade_, budget_);
    engines_.resolve(s, std::max(tree->height, s.forestRestHeight), runParent_, c1 - run.c0);
  }
  improvementTicks_ += processorClock() - t1;
  rotate(run);
  if (s.trace != nullptr)
    std::fprintf(s.trace, "run %d: %s, built %d, improved %d, best %d, %.2f s + %.2f s\n", runsMade_,
                 runMethodName(run.method), runHeight,
                 tree != nullptr ? std::max(tree->height, s.forestRestHeight) : 0, s.bestHeight,
                 static_cast<double>(runMicros(run, t1)) / 1e6, static_cast<double>(processorClock() - t1) / 1e6);
}

void RunLoop::runAll() {
  Search& s = s_;
  while (runsMade_ < budget_ || (hybrid_ && greedyFailedLast_ && s.bestHeight > n_)) {
    if (!engineTurns()) break;
    RunStart run;
    if (!startRun(run)) break;
    Node* root = build(run);
    runsMade_++;
    if (s.stopped()) break;
    decompositionTicks_ += runMicros(run, processorClock());
    Node* tree = nullptr;
    int runHeight = 0;
    if (!recordRun(run, root, tree, runHeight)) continue;
    improveRun(run, tree, runHeight);
    if (s.stopped()) break;
  }
}

// Stopped by a signal before any tree existed, or at the time limit before any
// run (reading the graph and setting up the search took the time): a
// depth-first-search forest is an elimination tree of any graph and takes
// linear time, so the user still gets a valid tree. A run budget or time limit
// of 0 asks for no tree and gets none; greedy runs that all failed (-greedy on
// a deep graph) leave none either.
void RunLoop::finish() {
  Search& s = s_;
  if (treeAsked_ && s.bestHeight > n_ && (s.clock.stopRequested() || runsMade_ == 0)) {
    DfsForestWork work;
    const int h = dfsForest(s.g, s.bestTree.data(), work);
    recordOwnBest(s, h, s.bestEvalMode);
    noteBuilt(s, h, s.bestTree);
  }
  if (s.trace != nullptr) engines_.trace(s, decompositionTicks_ + improvementTicks_);
  s.counts = RunCounts{runsMade_, successfulRuns_, decompositionTicks_, improvementTicks_, s.builtHeight, lowerBound_};
}

}  // namespace

void testDecompose(Search& s) {
  RunLoop loop(s);
  loop.startFromInitialTree();
  loop.runAll();
  loop.finish();
}

}  // namespace ranvik::detail
