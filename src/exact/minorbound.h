// Lower bounds of the tree depth from the exact depths of small minors, and the treewidth bound of the contraction that makes them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/graph.h"
#include "core/workclock.h"
#include "exact/bottomup.h"
#include "exact/treewidth.h"

namespace ranvik::detail {

// The tree depth never grows under the deletion and the contraction of edges,
// so a minor deeper than k proves the graph deeper than k, and the bottom-up
// decision refutes k on a minor of a few dozen vertices far sooner than on the
// graph. The minors are the rungs of a ladder: those met while contracting the
// graph a vertex of least degree at a time into its neighbour of least degree
// (Contraction::LeastDegree, measured to keep the minors deeper than the other
// rules on the shared graphs), from kFirstRung vertices up, each about
// kRungGrowth times the one before (measured better than 1.08 and 1.15, and as
// good as 1.4 and 1.7). Each rung is a minor of the next, so its depth is no
// greater: the decisions of a k rising from the bound climb the ladder, a rung
// of depth at most k giving way to the next.
class MinorLadder {
 public:
  enum Answer { No, Aborted, Spent };

  static constexpr int kFirstRung = 16;
  static constexpr double kRungGrowth = 1.25;

  // Sets up the ladder of g: rungs of firstRung vertices and more, up to
  // maxMinor vertices and below g's; g must outlive the preparation. The
  // tables of the contraction are taken here.
  void start(const Graph& g, int maxMinor, int firstRung = kFirstRung);
  // The contraction, until it has built the rungs and gone on to the end of
  // the graph, then a second one by Contraction::FewestCommon, whose treewidth
  // bound is higher on most of the shared graphs (the first rule's is kept
  // where it is higher); false when the deadline or the stop flag came first
  // (a later call goes on). Their work is charged to clock.
  bool prepare(WorkClock* clock, int64_t deadline);
  bool prepared() const { return prepared_; }
  // The greatest tree-depth bound of the two contractions so far (see
  // Contraction::depthBound).
  int widthBound() const { return std::max(width_, contraction_.depthBound()); }

  // Decides "is a rung deeper than k?" with bu on the rungs from the current
  // one up, once prepared: No when one is (so is g: its depth is not at most
  // k), Spent when every rung left has a depth of at most k (so has every
  // rung for a greater k), Aborted when the deadline, the stop flag or the
  // memory allowed to bu came first (a later call with the same k goes on,
  // except after the memory: see BottomUpDepth::outOfMemory).
  int decide(BottomUpDepth& bu, int k, int64_t deadline);

  // The rungs, the one being decided, and their sizes.
  int rungs() const { return static_cast<int>(sizes_.size()); }
  int rung() const { return rung_; }
  int rungSize(int i) const { return sizes_[i]; }

 private:
  const Graph* g_ = nullptr;
  Contraction contraction_;
  int width_ = 0;          // the bound of the contraction for the rungs, once it has ended
  bool widthStarted_ = false;
  // The rungs by rising size, built from the largest down.
  std::vector<int> sizes_;
  std::vector<Graph> minors_;
  bool prepared_ = false;
  int built_ = 0;  // rungs built, from the largest minor down
  int rung_ = 0, loaded_ = -1;
  std::vector<int> all_;
};

}  // namespace ranvik::detail
