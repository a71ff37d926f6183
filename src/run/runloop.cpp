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

// Relinks theNodes from bestTree and returns the tallest of its trees.
Node* rebuildBestTree(Search& s) {
  Node* roots = linkForest(s, s.bestTree);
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
  const int full = s.separationRuns;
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
  return ImproveContext{s.g, s.cfg.improvement, s.theNodes.data(), s.imp, s.clock, s.stopTest(),
                        s.nbCallsEject, record};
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

}  // namespace

void testDecompose(Search& s) {
  const Settings& cfg = s.cfg;
  const Graph& g = s.g;
  const int n = g.n;
  const bool hybrid = cfg.methods.algo == BuildMethod::hybrid;
  const int forceChoice = cfg.separators.perForceChoiceNotInC;
  s.forceChoicePercent = forceChoice != -1 ? forceChoice : n <= 7600 ? 0 : 10;
  // -auto: its first phase only builds trees (a run's own state, the settings stay as given).
  bool buildingOnly = cfg.methods.noSwapsInFirstRuns;

  std::vector<int> list(static_cast<size_t>(n)), marks(static_cast<size_t>(n));
  allocAndInitializeDecomposition(s);
  allocConnectionsHeap(s.con, g);
  // Grows with the splits on the deepest recursion path (SizesFrame).
  s.splitSizes.assign(64, 0);
  s.splitSizesTop = 0;

  // The greatest lower bound proven; with the exact search on, the search ends
  // once the best tree reaches it.
  int lowerBound = cheapLowerBound(g);
  const bool exactOn = cfg.methods.useExact;
  // Without improvement (-no_improve) the steps that change a built tree, the
  // subtree re-solve and the top-chain search, are off too.
  const bool improving = cfg.improvement.searchEjectionsInCriticalBranch || cfg.improvement.pullUpIndependentSubtrees;
  EngineSchedule engines(s, improving);
  // The vertices in ascending order, read only by the whole-graph exact search
  // and by the greedy runs of a disconnected graph (its component split).
  std::vector<int> all(engines.wholeGraphExact() || !s.graphConnected ? static_cast<size_t>(n) : 0);
  for (size_t v = 0; v < all.size(); v++) all[v] = static_cast<int>(v);
  std::vector<int> runParent(static_cast<size_t>(n));

  // The lowest tree the runs built, which bounds the next runs (the summary's
  // hdec also counts the trees the exact search and the annealing built).
  int hdec = n + 1;
  s.builtHeight = n + 1;
  // The empty graph has the empty forest, of height 0, before any run; every run
  // builds that forest again and counts as successful.
  if (n == 0) {
    hdec = s.bestHeight = s.builtHeight = 0;
    s.bestEvalMode = cfg.separators.modeEvalSeparator;
  }
  // A tree given to start from (-init) is the first best tree, improved at once
  // (but kept as it is under a time limit or budget of 0, which ask for no
  // work); the runs are bounded by the trees they build themselves.
  const bool treeAsked = cfg.budget.time_limit > 0 && cfg.budget.nb_runs > 0;
  if (s.initialTree != nullptr && n > 0 && s.initialHeight < s.bestHeight) {
    s.bestTree = *s.initialTree;
    recordOwnBest(s, s.initialHeight, cfg.separators.modeEvalSeparator);
    Node* tree = rebuildBestTree(s);
    if (tree != nullptr && improving && treeAsked) {
      ImproveContext improve = improveContext(s);
      Node* improved = makeEjectionsInCriticalBranch(improve, tree);
      releaseForEjections(s.imp);
      if (improved != nullptr) updateBestDecomposition(s, improved);
    }
  }

  int runsMade = 0, successfulRuns = 0;
  int separatorRuns = 0;
  int budget = cfg.budget.nb_runs;
  int64_t decompositionTicks = 0, improvementTicks = 0;
  int64_t firstTreeTicks = 0;  // processor time of the separator method's first tree
  // On a graph large enough for the flow engine, the separator method's very
  // first tree is a quick one (the flow engine on every set, see Search::quickTree).
  bool quickTreePending = cfg.methods.useFlow && cfg.flow.flowMin > 0 && n >= cfg.flow.flowMin;
  // The hybrid method alternates greedy runs and separator runs, each method
  // bounded by the lowest tree it built itself. Greedy runs stop once three have
  // failed before any succeeded (graphs whose greedy trees pass the depth limit).
  int hdecOf[3] = {n + 1, n + 1, n + 1};
  const bool nestedOn = hybrid && cfg.nested.useNested && n >= cfg.nested.nestedMin && dissectionAvailable();
  // Nested dissection runs made; the searches of a run start at different calls.
  int dissections = s.searchIndex;
  bool greedyUseful = true;
  int greedyFailures = 0, greedySuccesses = 0;
  // Method times are read on the search's clock: counted work under a run budget.
  MethodRotation rotation;
  rotation.nestedOn = nestedOn;
  rotation.followBest = cfg.ablation.nestedFollowsBest;

  // The hybrid method ends with a tree whatever its budget: while no tree exists,
  // a failed greedy run is followed by a separator run past the budget.
  bool greedyFailedLast = false;
  while (runsMade < budget || (hybrid && greedyFailedLast && s.bestHeight > n)) {
    const bool pastBudget = runsMade >= budget;
    // The engines' turns and the separator runs per set read the horizon.
    if (s.clock.counting()) s.budgetEnd = predictedBudgetEnd(s.clock.now(), runsMade, budget);
    const bool goOn = engines.turns(s, all, lowerBound);
    if (s.shared != nullptr && s.boundsShared) s.shared->raiseBound(lowerBound);
    if (!goOn) break;
    const int64_t t0 = processorClock();
    const int64_t child0 = s.childMicros;
    const int64_t c0 = s.clock.now();
    // Past the time limit no run starts, except in the hybrid method while no tree
    // exists after a first run: then a run of the separator method, which goes on
    // until its tree is built. A time limit of 0 still starts nothing.
    const bool pastLimit = t0 - s.startTime >= limitMicros(cfg.budget.time_limit);
    if (pastLimit && (!hybrid || s.bestHeight <= n || runsMade == 0)) break;
    // The hybrid method's rotation (see MethodRotation).
    const int method =
        hybrid ? rotation.next(runsMade, greedyUseful, pastLimit, pastBudget) : static_cast<int>(cfg.methods.algo);
    const int bestBefore = s.bestHeight;
    const int methodHdec = hybrid ? hdecOf[method] : hdec;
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
      // some graphs (measured best on the shared exact graphs). Above -flow_min,
      // where every run's top sets already get the flow engine, giving it the
      // small sets too made some road networks higher (bench/results/LOG.md).
      s.flowAllSets = cfg.methods.useFlow && n < cfg.flow.flowMin &&
                      (cfg.flow.flowSmall == FlowSmall::all ||
                       (cfg.flow.flowSmall == FlowSmall::alternate && separatorRuns % 2 == 1));
      separatorRuns++;
      initializePriorities(s);
      for (int v = 0; v < n; v++) list[v] = marks[v] = v;
    }
    initConHeap(s.con, g, s.rng);
    int bound = buildingOnly
                    ? clampToInt(static_cast<int64_t>(methodHdec) + 1)
                    : clampToInt((100 + static_cast<int64_t>(cfg.separators.depthThreshold)) * methodHdec / 100);
    s.forestRestHeight = 0;
    // While no tree exists, a greedy run of the hybrid method ends, failed, once
    // the search has taken 1 / kGreedyFirstShare of the time limit, so that the
    // separator method's first tree comes in time. A greedy run fails at a
    // depth of 777 levels, and each level searches the components of what is
    // left: on large graphs whose trees are deeper, a greedy run takes minutes to
    // fail, while on the shared graphs it ends in seconds (bench/results/LOG.md).
    s.greedyRunEnd = method == 1 && hybrid && cfg.ablation.hurryFirstTree && s.bestHeight > n
                         ? s.clockStart() + s.firstTreeTicks() / kGreedyFirstShare
                         : kNoEnd;
    Node* root = method == 0   ? decompose(s, list.data(), n, marks.data(), 0, bound)
                 : method == 1 ? greedyRun(s, bound, all)
                               : dissectionRun(s, dissections++, runParent);
    s.greedyRunEnd = kNoEnd;
    runsMade++;
    if (s.stopped()) break;
    decompositionTicks += processorClock() - t0 + (s.childMicros - child0);
    // The method's time: the child's processor time is the clock's only when it is read, not counted.
    const auto recordRun = [&]() {
      rotation.record(method, s.clock.now() - c0 + (s.clock.counting() ? 0 : s.childMicros - child0),
                      s.bestHeight < bestBefore);
    };
    if (n == 0) {
      successfulRuns++;
      continue;
    }
    greedyFailedLast = method == 1 && root == nullptr;
    if (method == 1 && hybrid) {
      if (root != nullptr)
        greedySuccesses++;
      else if (++greedyFailures >= 3 && greedySuccesses == 0)
        greedyUseful = false;
    }
    if (root == nullptr) {
      recordRun();
      if (method == 0 && s.separationRuns <= 49) s.separationRuns++;
      if (s.trace != nullptr)
        std::fprintf(s.trace, "run %d: %s, no tree within %d, %.2f s\n", runsMade, runMethodName(method), bound,
                     static_cast<double>(processorClock() - t0 + (s.childMicros - child0)) / 1e6);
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

    if (buildingOnly) {
      if (s.elapsedSeconds() < static_cast<int64_t>(cfg.budget.time_limit * cfg.limits.timeWithNoSwaps / 100)) {
        recordRun();
        continue;
      }
      tree = rebuildBestTree(s);
      buildingOnly = false;
      budget = 1000000;
    }

    const int64_t t1 = processorClock();
    const int64_t c1 = s.clock.now();
    releaseFlow(s.flow);
    if (tree != nullptr && improving) {
      ImproveContext improve = improveContext(s);
      Node* improved = makeEjectionsInCriticalBranch(improve, tree);
      releaseForEjections(s.imp);
      if (improved != nullptr) {
        updateBestDecomposition(s, improved);
        tree = improved;
      }
    }
    if (tree != nullptr && exactOn && improving && !s.stopped()) {
      if (s.clock.counting()) s.budgetEnd = predictedBudgetEnd(s.clock.now(), runsMade, budget);
      engines.resolve(s, std::max(tree->height, s.forestRestHeight), runParent, c1 - c0);
    }
    improvementTicks += processorClock() - t1;
    recordRun();
    if (s.trace != nullptr)
      std::fprintf(s.trace, "run %d: %s, built %d, improved %d, best %d, %.2f s + %.2f s\n", runsMade,
                   runMethodName(method), runHeight, tree != nullptr ? std::max(tree->height, s.forestRestHeight) : 0,
                   s.bestHeight, static_cast<double>(t1 - t0 + (s.childMicros - child0)) / 1e6,
                   static_cast<double>(processorClock() - t1) / 1e6);
    if (s.stopped()) break;
  }

  // Stopped by a signal before any tree existed, or at the time limit before any
  // run (reading the graph and setting up the search took the time): a
  // depth-first-search forest is an elimination tree of any graph and takes
  // linear time, so the user still gets a valid tree. A run budget or time limit
  // of 0 asks for no tree and gets none; greedy runs that all failed (-greedy on
  // a deep graph) leave none either.
  if (treeAsked && s.bestHeight > n && (s.clock.stopRequested() || runsMade == 0)) {
    DfsForestWork work;
    const int h = dfsForest(g, s.bestTree.data(), work);
    recordOwnBest(s, h, s.bestEvalMode);
    noteBuilt(s, h, s.bestTree);
  }

  if (s.trace != nullptr)
    engines.trace(s, decompositionTicks + improvementTicks);
  s.counts = RunCounts{runsMade, successfulRuns, decompositionTicks, improvementTicks, s.builtHeight, lowerBound};
}

}  // namespace ranvik::detail
