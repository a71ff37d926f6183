// Lower bounds of the tree depth from the exact depths of small minors, and the treewidth bound of the contraction that makes them.
#include "exact/minorbound.h"

#include <algorithm>

namespace ranvik::detail {

void MinorLadder::start(const Graph& g, int maxMinor, int firstRung) {
  g_ = &g;
  prepared_ = widthStarted_ = false;
  width_ = 0;
  rung_ = 0;
  loaded_ = -1;
  built_ = 0;
  sizes_.clear();
  const int top = std::min(maxMinor, g.n - 1);
  // s stays fractional while only the size is truncated, so from 16 the rungs are 16, 20, 25, 31,
  // 39; starting at 1, the first four values all truncate to 1 and are kept once.
  for (double s = std::max(1, firstRung); s <= top; s *= kRungGrowth) {
    const int size = static_cast<int>(s);
    if (sizes_.empty() || size != sizes_.back()) sizes_.push_back(size);
  }
  minors_.clear();
  minors_.resize(sizes_.size());
  contraction_.start(g, Contraction::LeastDegree);
}

bool MinorLadder::prepare(WorkClock* clock, int64_t deadline) {
  if (prepared_) return true;
  const int count = rungs();
  while (built_ < count) {
    // Contraction only shrinks the graph, so sizes_ is walked from its largest entry down; built_
    // lets a call after a timeout resume at the same rung.
    const int i = count - 1 - built_;
    if (!contraction_.contractTo(sizes_[i], clock, deadline)) return false;
    minors_[i] = contraction_.minor();
    built_++;
  }
  if (!widthStarted_) {
    if (!contraction_.contractTo(0, clock, deadline)) return false;
    // Saved before release and the second start, which reuse the same contraction_ object.
    width_ = contraction_.depthBound();
    contraction_.release();
    contraction_.start(*g_, Contraction::FewestCommon);
    widthStarted_ = true;
  }
  if (!contraction_.contractTo(0, clock, deadline)) return false;
  width_ = std::max(width_, contraction_.depthBound());
  contraction_.release();
  prepared_ = true;
  return true;
}

int MinorLadder::decide(BottomUpDepth& bu, int k, int64_t deadline) {
  if (!prepared_) return Aborted;
  // rung_ is never moved back here, so k must not fall between calls after start.
  for (; rung_ < rungs(); rung_++) {
    const Graph& h = minors_[rung_];
    // Skipping the reload lets an aborted decision resume, provided the caller passes the same bu
    // and loads nothing else into it meanwhile.
    if (loaded_ != rung_) {
      all_.resize(static_cast<size_t>(h.n));
      for (int v = 0; v < h.n; v++) all_[v] = v;
      bu.load(h, all_.data(), h.n);
      loaded_ = rung_;
    }
    const int r = bu.decide(k, deadline);
    if (r == BottomUpDepth::No) return No;
    if (r == BottomUpDepth::Aborted) return Aborted;
  }
  return Spent;
}

}  // namespace ranvik::detail
