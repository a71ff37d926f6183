// The shares of the engines beside the runs: the whole-graph exact search, the
// top-chain search, the annealing of orders and the subtree re-solve.
#include "run/schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "exact/minorbound.h"
#include "exact/topchain.h"
#include "improve/resolve.h"
#include "run/bestrecord.h"

namespace ranvik::detail {

namespace {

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
// AnnealSettings::annealMaxVertices vertices, in slices of at least kWholeExactSlice
// (the first one that long whatever its credit), with walks short enough for
// its share of the time limit to hold kAnnealMinWalks of them at the rate of
// its moves so far; it waits while that would leave fewer than
// kAnnealMinMovesPerVertex (see Annealing). Measured better on the shared graphs
// than stopping below 4 walks of 1000 moves per vertex (bench/results/LOG.md).
// The size limit: see AnnealSettings::annealMaxVertices.
constexpr int kAnnealMinWalks = 4;
constexpr int kAnnealMinMovesPerVertex = 100;
constexpr int64_t kChainMemoDivisor = 4;
// The part of that memory the decisions on the ladder of minors may take besides.
constexpr int64_t kMinorMemoDivisor = 4;
// The bottom-up decisions' part of the whole-graph share (all slices but one of
// kWholeExactTurns), and the processor time a decision must have taken for the
// growth from it to the next to be read: the decisions of a few milliseconds
// grow faster than the later ones, so their growth would pause the search too soon.
constexpr double kBottomUpShare = kWholeExactShare * (kWholeExactTurns - 1) / kWholeExactTurns;
constexpr int64_t kDecisionMeasurable = kWholeExactSlice;
// The growth read from two decisions misses that of the next ones by up to a
// third, which over the three or four decisions that settle a graph compounds
// to about this factor. So the decisions yield only when predicted to take this
// many times their share of the time left; the ones that cannot end are
// predicted far above it. Measured better than twice the share on the shared
// exact graphs (bench/results/LOG.md).
constexpr double kHopelessFactor = 4.0;
// The ladder of minors below the whole graph (MinorLadder): its largest minor
// is at most this share of the graph's vertices. On graphs above
// kWholeExactMaxVertices, the first search's decisions on minors of at most
// kLargeMinorMax vertices take this share of its processor time, when the
// contraction's tables fit within the memory of its bottom-up decisions.
constexpr double kLadderTopShare = 0.8;
constexpr int kLargeMinorMax = 128;
constexpr double kLargeMinorShare = 0.03;
// The bottom-up turns' time on a k that the engine which raised the bound last
// at a measurable cost (the ladder or the whole graph) takes, for one of the
// other's: measured better than 3 on the shared exact graphs.
constexpr double kLeaderWeight = 8.0;
// The decisions measured over which the growth of their cost is read on the ladder.
constexpr int kGrowthSpan = 4;

// Processor time that an engine given share of the time used so far may still
// take at now, having taken ticks: negative once it is spent. The engines plan
// up to the search's horizon (Search::horizonEnd): the end of the time limit,
// or under a run budget the predicted end of the budget; their slices never go
// past the time limit, and have no such end under a budget (Search::sliceLimit).
// So no engine reads a time limit that the budget keeps the search from reaching.
int64_t creditOf(const Search& s, double share, int64_t now, int64_t ticks) {
  return static_cast<int64_t>(share * static_cast<double>(now - s.clockStart())) - ticks;
}

// The end of a slice of that credit: at least kWholeExactSlice long, never past end.
int64_t sliceEndOf(int64_t now, int64_t credit, int64_t end) {
  return std::min(end, now + std::max(credit, kWholeExactSlice));
}

// The trace line of a bound proven by a minor of minorSize vertices, 0 for the contraction's treewidth bound.
void traceMinorBound(const Search& s, int bound, int minorSize) {
  if (s.trace == nullptr) return;
  const double at = static_cast<double>(s.clock.now() - s.clockStart()) / 1e6;
  if (minorSize == 0)
    std::fprintf(s.trace, "contraction bound %d, %.2f s\n", bound, at);
  else
    std::fprintf(s.trace, "minor bound %d on a minor of %d vertices, %.2f s\n", bound, minorSize, at);
}

// The whole-graph exact search while the graph is small: in turns with the runs,
// within its share of the time so far, in slices of the credit left. Its slices
// go to two searches that both go on from where they stopped: five of six to the
// bottom-up decision of "depth at most k?" for k rising from the lower bound (a
// no raises the bound, a yes is an optimal forest), which proves bounds far
// faster on the shared small instances, and one to the root-first search, which
// decides the best height minus one from the bound proven so far: on dense
// graphs, where the bottom-up decision builds few sets at a high cost, it
// answers within a fraction of a second (one slice of six measured best; see
// bench/results/LOG.md). Records a lower tree and raises lowerBound.
//
// The bottom-up turns go to two engines that decide the same k: the whole
// graph's decision, and the ladder of minors (MinorLadder), whose decision on
// a minor of a few dozen vertices refutes k far sooner on sparse graphs, while
// on dense ones the whole graph's is the faster (its cheap bound starts high).
// The one that raised the bound last gets kLeaderWeight times the other's time
// on k, until every minor is at most k deep; the ladder's contraction raises
// the bound to its treewidth bound first.
//
// While the option is on, the top-chain search (TopChainSearch) on the best tree
// has slices of its own, within a share of its own taken from the runs, until
// it has no prefix left for that tree: on a best tree one above the optimum it
// often finds the lower one long before either search above. Its time comes
// from the runs, which settle early on small graphs, not from the two searches
// above, whose late proofs need all their slices (bench/results/LOG.md).
//
// While their option is on, the bottom-up decisions pause when they cannot
// settle the graph in time (bottomUpHopeless), and their share goes to the
// annealing. The other way round, while the decisions left are predicted to
// settle the graph within what the two shares together hold until the time
// limit (onCourse), the annealing lends its share to them: a yes from them is an
// optimal tree, so the annealing's walks could only find it earlier by chance.
// Measured to prove more graphs, and sooner, on the shared exact graphs
// (bench/results/LOG.md).
struct WholeExact {
  WholeExact(int64_t chainMemoBytes, int64_t minorMemoBytes) : minorDecisions(minorMemoBytes), chain(chainMemoBytes) {}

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
  // The k of the decision under way and its processor time so far (both
  // engines of the bottom-up turns: the whole graph and the ladder); the costs
  // of the last two decisions ended (costs[1] the later), how many have ended,
  // and the k and cost of the last ones that took long enough to be measured.
  int decidingK = -1;
  int64_t decidingTicks = 0;
  int64_t costs[2] = {0, 0};
  int decided = 0;
  int measuredK[kGrowthSpan] = {}, measured = 0;
  int64_t measuredCost[kGrowthSpan] = {};
  // Depth of each vertex in the best tree, the ranks of the root-first search:
  // refreshed whenever the best height has changed since (rankedHeight).
  std::vector<int> depth, stack;
  int rankedHeight = -1;

  // The ladder of minors (MinorLadder), which shares the bottom-up turns with
  // the whole graph's decisions while it is on (minorsOn) and a minor may still
  // be deeper than the bound (minorsLeft), with decisions of its own; whether
  // it raised the bound last, and the processor time each of the two has
  // spent on the k under way.
  MinorLadder ladder;
  BottomUpDepth minorDecisions;
  bool minorsOn = false, minorsLeft = false, minorsLead = true;
  int64_t minorTicks = 0, wholeTicks = 0;

  // The top-chain search, the best height it was started on, whether it has
  // prefixes left to try there, and its processor time.
  TopChainSearch chain;
  int chainHeight = -1;
  bool chainBusy = false;
  int64_t chainTicks = 0;

  // The root-first search tries first, in every set, the vertices that are
  // highest in the best tree: the separators the heuristic found are the likely
  // top of a tree one lower, so a yes can come after far fewer nodes.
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

  // The bound proven, given to the shared record before a tree that meets it
  // (the run loop gives it the bounds after each turn).
  static void shareBound(Search& s, int lowerBound) {
    if (s.shared != nullptr && s.boundsShared) s.shared->raiseBound(lowerBound);
  }

  // A lower forest (parents -1 for a root) becomes the best record; built: made
  // by the exact search itself, not from the best tree (the top-chain search).
  void record(Search& s, const std::vector<int>& p, int height, bool built) {
    if (height >= s.bestHeight) return;
    for (int v = 0; v < s.g.n; v++) s.bestTree[v] = p[v] + 1;
    recordOwnBest(s, height, s.cfg.separators.modeEvalSeparator);
    if (built) noteBuilt(s, height, s.bestTree);
  }

  // Processor time the bottom-up decisions from lowerBound to the best height
  // minus one are predicted to take, -1 while no prediction can be read. With
  // the ladder, where a decision that changes rungs costs far more than the
  // next one on the same rung, the growth is the mean over the last
  // kGrowthSpan decisions measured (their costs' ratio per unit of k).
  double predictedTicksLeft(const Search& s, int lowerBound) const {
    if (lowerBound >= s.bestHeight) return -1;
    const int64_t spent = lowerBound == decidingK ? decidingTicks : 0;
    if (!minorsOn)
      return decided < 2 ? -1 : predictedDecisionTicks(costs[0], costs[1], spent, s.bestHeight - lowerBound);
    if (measured < 2) return -1;
    const int last = (measured - 1) % kGrowthSpan, first = measured < kGrowthSpan ? 0 : measured % kGrowthSpan;
    const double growth = std::pow(static_cast<double>(measuredCost[last]) / static_cast<double>(measuredCost[first]),
                                   1.0 / (measuredK[last] - measuredK[first]));
    const int64_t before = std::max(kDecisionMeasurable, static_cast<int64_t>(measuredCost[last] / growth));
    return predictedDecisionTicks(before, measuredCost[last], spent, s.bestHeight - lowerBound);
  }

  // Whether the bottom-up decisions still to make, of k = lowerBound up to the
  // best height minus one (those that settle the graph: a yes is a lower tree, a
  // no at the last proves the best tree optimal), would take more processor time
  // than kHopelessFactor times what their share of the time left holds. Each
  // decision costs a few times the one before, so the cost of the next ones is
  // read from the last two, once both took long enough to be measured. A lower
  // best height or a raised bound can make them worth it again.
  bool bottomUpHopeless(const Search& s, int lowerBound, int64_t now, int64_t credit) const {
    const double total = predictedTicksLeft(s, lowerBound);
    const double budget = kBottomUpShare * static_cast<double>(s.horizonEnd() - now) +
                          static_cast<double>(std::max<int64_t>(credit, 0));
    return total >= 0 && total > kHopelessFactor * budget;
  }

  // Whether the bottom-up decisions still to make are predicted to end within
  // what their share and the annealing's hold until the horizon.
  bool onCourse(const Search& s, int lowerBound, int64_t now) const {
    if (lendShare <= 0.0 || idle) return false;
    const double total = predictedTicksLeft(s, lowerBound);
    return total >= 0 && total <= (kBottomUpShare + lendShare) * static_cast<double>(s.horizonEnd() - now);
  }

  // The time a bottom-up turn spent on k (of the ladder or of the whole
  // graph), and the bound's rise past k: its cost is kept for bottomUpHopeless.
  void spend(int k, int64_t t, bool minor) {
    if (k != decidingK) {
      decidingK = k;
      decidingTicks = minorTicks = wholeTicks = 0;
    }
    decidingTicks += t;
    (minor ? minorTicks : wholeTicks) += t;
  }
  void rise(int& lowerBound, int k, bool minor) {
    costs[0] = costs[1];
    costs[1] = decidingTicks;
    decided++;
    if (decidingTicks >= kDecisionMeasurable) {
      measuredK[measured % kGrowthSpan] = k;
      measuredCost[measured % kGrowthSpan] = decidingTicks;
      measured++;
    }
    if ((minor ? minorTicks : wholeTicks) >= kDecisionMeasurable) minorsLead = minor;
    lowerBound = k + 1;
  }

  // A bottom-up slice of the whole graph: decisions of k rising from lowerBound
  // until the slice ends.
  void wholeSlice(Search& s, int& lowerBound, int64_t sliceEnd) {
    while (lowerBound < s.bestHeight) {
      const int k = lowerBound;
      const int64_t t0 = s.clock.now();
      const int r = s.bottomUp.decide(k, sliceEnd);
      spend(k, s.clock.now() - t0, false);
      if (r == BottomUpDepth::No) {
        rise(lowerBound, k, false);
        continue;
      }
      if (r == BottomUpDepth::Yes) {
        // A forest of height at most k while k is a proven lower bound: of height
        // k, announced with its bound.
        shareBound(s, k);
        record(s, s.bottomUp.parents(), k, true);
        lowerBound = std::max(lowerBound, s.bestHeight);
      }
      break;
    }
  }

  // A bottom-up slice of the ladder of minors: the contraction first (its
  // treewidth bound), then decisions of k rising from lowerBound until the
  // slice ends or every minor has a depth of at most k.
  void minorSlice(Search& s, int& lowerBound, int64_t sliceEnd) {
    if (!ladder.prepared()) {
      const int64_t t0 = s.clock.now();
      const bool ready = ladder.prepare(&s.clock, sliceEnd);
      spend(lowerBound, s.clock.now() - t0, true);
      if (!ready) return;
      if (ladder.widthBound() > lowerBound) {
        lowerBound = ladder.widthBound();
        traceMinorBound(s, lowerBound, 0);
      }
    }
    while (lowerBound < s.bestHeight) {
      const int k = lowerBound;
      const int64_t t0 = s.clock.now();
      const int r = ladder.decide(minorDecisions, k, sliceEnd);
      spend(k, s.clock.now() - t0, true);
      if (r != MinorLadder::No) {
        minorsLeft = r == MinorLadder::Aborted && !minorDecisions.outOfMemory();
        break;
      }
      rise(lowerBound, k, true);
      traceMinorBound(s, lowerBound, ladder.rungSize(ladder.rung()));
    }
  }

  // Whether the next bottom-up turn goes to the ladder of minors: while it has
  // minors left, it and the whole graph decide the same k, the one that raised
  // the bound last at a measurable cost taking kLeaderWeight times the other's
  // time on it.
  bool minorsNext(int lowerBound) const {
    if (!minorsLeft) return false;
    const bool current = decidingK == lowerBound;
    const double minor = current ? static_cast<double>(minorTicks) : 0.0;
    const double whole = current ? static_cast<double>(wholeTicks) : 0.0;
    return minorsLead ? minor <= kLeaderWeight * whole : kLeaderWeight * minor <= whole;
  }

  void step(Search& s, const std::vector<int>& all, int& lowerBound) {
    if (!on || done) return;
    const int64_t end = s.sliceLimit();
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
    if (s.trace != nullptr && idle != wasIdle)
      std::fprintf(s.trace, "bottom-up decisions %s at k = %d, best height %d, %.2f s: last two %.3f and %.3f s\n",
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
      if (minorsLeft) ladder.start(s.g, static_cast<int>(kLadderTopShare * s.g.n));
      loaded = true;
    }
    const int64_t sliceEnd = sliceEndOf(now, credit, end);
    if (!idle && turn++ % kWholeExactTurns != kWholeExactTurns - 1) {
      if (minorsNext(lowerBound))
        minorSlice(s, lowerBound, sliceEnd);
      else
        wholeSlice(s, lowerBound, sliceEnd);
      bottomUpTicks += s.clock.now() - now;
    } else {
      rankByBestTree(s);
      s.exactWhole.raiseLowerBound(lowerBound);
      const ExactOutcome out = s.exactWhole.solve(s.bestHeight, sliceEnd);
      lowerBound = std::max(lowerBound, out.lowerBound);
      if (out.found) {
        shareBound(s, lowerBound);
        record(s, s.exactWhole.parents(), out.height, true);
      }
      if (out.complete) done = true;
    }
    ticks += s.clock.now() - now;
  }

  // The share of the processor time the bottom-up decisions leave while they cannot settle the graph.
  double bottomUpShareFreed() const { return on && !done && idle ? kBottomUpShare : 0.0; }
};

// Lower bounds of a graph too large for the whole-graph exact search: the
// contraction's treewidth bound, then the bottom-up decisions of k rising from
// the bound on its minors of at most kLargeMinorMax vertices (MinorLadder
// without the graph itself), within kLargeMinorShare of the processor time, in
// slices of the credit left, until every minor has a depth of at most the
// bound. The minors' bottom-up decisions use the search's, which the graph
// itself never gets.
struct MinorBounds {
  bool on = false, started = false, done = false;
  int64_t ticks = 0;
  MinorLadder ladder;

  void step(Search& s, int& lowerBound) {
    if (!on || done) return;
    const int64_t now = s.clock.now();
    const int64_t end = s.sliceLimit();
    const int64_t credit = creditOf(s, kLargeMinorShare, now, ticks);
    if (credit < 0 || now >= end) return;
    const int64_t sliceEnd = sliceEndOf(now, credit, end);
    if (!started) {
      ladder.start(s.g, kLargeMinorMax);
      started = true;
    }
    if (!ladder.prepared()) {
      if (ladder.prepare(&s.clock, sliceEnd) && ladder.widthBound() > lowerBound) {
        lowerBound = ladder.widthBound();
        traceMinorBound(s, lowerBound, 0);
      }
    }
    while (ladder.prepared() && lowerBound < s.bestHeight) {
      const int r = ladder.decide(s.bottomUp, lowerBound, sliceEnd);
      if (r != MinorLadder::No) {
        done = r == MinorLadder::Spent || s.bottomUp.outOfMemory();
        break;
      }
      lowerBound++;
      traceMinorBound(s, lowerBound, ladder.rungSize(ladder.rung()));
    }
    ticks += std::max<int64_t>(1, s.clock.now() - now);
  }
};

// The annealing of elimination orders, in slices of processor time when its
// share allows: its own share with freedShare on top (the part the bottom-up
// decisions leave while they idle), less the time it has lent to them while they
// were on course; a lower forest becomes the best record.
// After its first slice, the walks are made short enough for the share it has
// to hold kAnnealMinWalks of them at the rate of its moves so far (at most
// AnnealSettings::annealWalkMax moves per vertex), and it waits while that would
// leave fewer than kAnnealMinMovesPerVertex: a freed share can make them fit
// again. With AblationSettings::annealShortWalks off, walks of
// OrderAnnealing::kMovesPerVertex and a stop for good once its own share does
// not hold kAnnealMinWalks of them.
struct Annealing {
  bool on = false, waiting = false;
  int64_t ticks = 0;

  // Moves per vertex of kAnnealMinWalks walks that fill share of the horizon (the
  // time limit, or a budget's predicted end: see creditOf) at the rate so far.
  double movesPerVertexIn(const Search& s, double share) const {
    const double shareTicks = share * static_cast<double>(s.horizonEnd() - s.clockStart());
    return static_cast<double>(s.anneal.moves()) / static_cast<double>(ticks) * shareTicks /
           (static_cast<double>(kAnnealMinWalks) * s.g.n);
  }

  // Fits the next walks to share; false (waiting) when they would be too short.
  bool fitWalks(Search& s, double share) {
    const double perVertex = movesPerVertexIn(s, share);
    const bool fits = perVertex >= kAnnealMinMovesPerVertex;
    if (fits)
      s.anneal.setMovesPerVertex(std::min<int64_t>(s.cfg.annealing.annealWalkMax, static_cast<int64_t>(perVertex)));
    if (s.trace != nullptr && fits == waiting)
      std::fprintf(s.trace, "annealing %s at %.2f s: %d walks in its share of %.0f %% would have %.0f moves per vertex\n",
                   fits ? "resumed" : "waits", static_cast<double>(s.clock.now() - s.clockStart()) / 1e6,
                   kAnnealMinWalks, share * 100.0, perVertex);
    waiting = !fits;
    return fits;
  }

  void step(Search& s, double freedShare, int64_t lent) {
    const int64_t now = s.clock.now();
    const int64_t end = s.sliceLimit();
    const bool shortWalks = s.cfg.ablation.annealShortWalks;
    const double share = s.cfg.annealing.annealShare / 100.0 + freedShare;
    const int64_t credit = creditOf(s, share, now, ticks) - lent;
    if (credit < 0 || now >= end) return;
    if (waiting && !fitWalks(s, share)) return;
    // The first slice is a short one whatever the credit (which is a share of the
    // time the first tree took, seconds on large graphs): the walks are fitted
    // to the rate of its moves.
    const bool firstSlice = ticks == 0;
    const int64_t sliceEnd = firstSlice ? std::min(end, now + kWholeExactSlice) : sliceEndOf(now, credit, end);
    if (firstSlice) s.anneal.load(s.g);
    const int h = s.anneal.run(s.bestTree, sliceEnd, s.streams.anneal);
    if (h < s.bestHeight) {
      s.bestTree = s.anneal.parents();
      recordOwnBest(s, h, s.cfg.separators.modeEvalSeparator);
      noteBuilt(s, h, s.bestTree);
    }
    ticks += std::max<int64_t>(1, s.clock.now() - now);
    if (shortWalks) {
      fitWalks(s, share);
    } else if (const double perVertex = movesPerVertexIn(s, s.cfg.annealing.annealShare / 100.0);
               perVertex < OrderAnnealing::kMovesPerVertex) {
      on = false;
      if (s.trace != nullptr)
        std::fprintf(s.trace, "annealing stopped: %d walks in its share would have %.0f moves per vertex\n",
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
  const int64_t now = s.clock.now();
  const int64_t left = std::max<int64_t>(0, s.horizonEnd() - now);
  const int64_t end = std::min(s.sliceLimit(), now + std::max(runTicks, left / 16));
  const int h = resolveSubtrees(s.g, s.exactPart, s.resolve, parent, kSubtreeMaxVertices, kSubtreeTicks, end,
                                kWindowMaxVertices);
  // Its per-vertex tables serve one call: released, so that searches outside a
  // re-solve hold none; what it learnt about the problems it met is kept.
  releaseResolveTables(s.resolve);
  if (h < s.bestHeight) {
    s.bestTree.swap(parent);
    recordOwnBest(s, h, s.cfg.separators.modeEvalSeparator);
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

int wholeExactMaxVertices() { return kWholeExactMaxVertices; }

struct EngineSchedule::Engines {
  Engines(int64_t chainMemoBytes, int64_t minorMemoBytes) : whole(chainMemoBytes, minorMemoBytes) {}
  WholeExact whole;
  MinorBounds minors;
  Annealing anneal;
};

EngineSchedule::EngineSchedule(Search& s, bool improving) : exactOn_(s.cfg.methods.useExact) {
  const Settings& cfg = s.cfg;
  const int n = s.g.n;
  e_ = std::make_unique<Engines>(s.bottomUp.memoBytes() / kChainMemoDivisor, s.bottomUp.memoBytes() / kMinorMemoDivisor);
  WholeExact& whole = e_->whole;
  whole.chain.setClock(&s.clock);
  whole.on = exactOn_ && n >= 1 && n <= kWholeExactMaxVertices;
  whole.chainOn = cfg.ablation.topChainExact && improving;
  whole.yields = cfg.ablation.bottomUpYields;
  whole.minorsOn = whole.minorsLeft = cfg.ablation.minorBounds;
  whole.minorDecisions.setClock(&s.clock);
  // One search of a run finds the bounds of a large graph: the others would
  // find the same ones.
  e_->minors.on = exactOn_ && cfg.ablation.minorBounds && !whole.on && s.searchIndex == 0 &&
                  n > kWholeExactMaxVertices && Contraction::bytesFor(s.g) <= s.bottomUp.memoBytes();
  // Like the exact search, the annealing works in slices of the search's clock.
  Annealing& anneal = e_->anneal;
  anneal.on = exactOn_ && cfg.annealing.annealShare > 0 && n >= 2 && n <= cfg.annealing.annealMaxVertices;
  whole.lendShare = anneal.on && cfg.ablation.annealLends ? cfg.annealing.annealShare / 100.0 : 0.0;
}

EngineSchedule::~EngineSchedule() = default;

bool EngineSchedule::wholeGraphExact() const { return e_->whole.on; }

bool EngineSchedule::turns(Search& s, const std::vector<int>& all, int& lowerBound) {
  WholeExact& whole = e_->whole;
  if (exactOn_ && s.bestHeight <= s.g.n) {
    if (lowerBound < s.bestHeight) whole.step(s, all, lowerBound);
    if (lowerBound < s.bestHeight) e_->minors.step(s, lowerBound);
    if (lowerBound >= s.bestHeight || s.stopped()) return false;
  }
  if (e_->anneal.on && s.bestHeight <= s.g.n) {
    e_->anneal.step(s, whole.bottomUpShareFreed(), whole.borrowed);
    if ((exactOn_ && lowerBound >= s.bestHeight) || s.stopped()) return false;
  }
  return true;
}

void EngineSchedule::resolve(Search& s, int runHeight, std::vector<int>& parent, int64_t runTicks) {
  resolveRunTree(s, runHeight, parent, runTicks);
}

void EngineSchedule::trace(const Search& s, int64_t runTicks) const {
  const WholeExact& whole = e_->whole;
  std::fprintf(s.trace, "processor time: runs %.2f s, whole-graph exact %.2f s (bottom-up %.2f s), top chain %.2f s, "
               "annealing %.2f s (lent %.2f s), minor bounds %.2f s\n", static_cast<double>(runTicks) / 1e6,
               static_cast<double>(whole.ticks) / 1e6, static_cast<double>(whole.bottomUpTicks) / 1e6,
               static_cast<double>(whole.chainTicks) / 1e6, static_cast<double>(e_->anneal.ticks) / 1e6,
               static_cast<double>(whole.borrowed) / 1e6, static_cast<double>(e_->minors.ticks) / 1e6);
}

}  // namespace ranvik::detail
