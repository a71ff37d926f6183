// The best tree found by the searches of a run, shared among their threads, and
// the recording of a search's trees into it.
#include "run/bestrecord.h"

#include <algorithm>

#include "run/search.h"
#include "core/clock.h"

namespace ranvik::detail {

// No forest of n vertices is higher than n, so the first tree offered is lower than n + 1 and gets
// kept.
BestRecord::BestRecord(int n, std::FILE* progress, int64_t wallStart)
    : height_(n + 1), parent_(static_cast<size_t>(n), 0), progress_(progress), wallStart_(wallStart) {}

bool BestRecord::offer(int height, const std::vector<int>& parent, int evalMode, int source) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool lower = height < height_;
  if (!lower && !(height == height_ && source < source_)) return false;
  height_ = height;
  evalMode_ = evalMode;
  source_ = source;
  std::copy_n(parent.begin(), std::min(parent.size(), parent_.size()), parent_.begin());
  const int shown = std::max(height, floor_);
  // A tie won by a lower source is kept without a report. With a floor of 10, heights 12, 9 and 8
  // announce 12, then 10, then nothing.
  if (!lower || shown >= announced_) return true;
  announced_ = shown;
  if (progress_ != nullptr) {
    std::fprintf(progress_, "c progress h=%d cpu=%.2f wall=%.2f\n", shown, processCpuClock() / 1000000.0,
                 (wallClock() - wallStart_) / 1000000.0);
    std::fflush(progress_);
  }
  if (listener_) listener_(shown, std::max(bound(), floor_));
  return true;
}

void BestRecord::raiseBound(int lb) {
  int cur = bound_.load(std::memory_order_relaxed);
  if (lb <= cur) return;
  // A failed exchange reloads cur, so the loop also ends when another thread has raised the bound
  // to lb or beyond; the bound never falls.
  while (lb > cur && !bound_.compare_exchange_weak(cur, lb, std::memory_order_relaxed)) {
  }
  if (progress_ == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The bound is read again under the lock, as another thread may have raised it further since.
  // Whoever comes second finds it already announced, and the printed bounds strictly rise.
  const int shown = std::max(bound(), floor_);
  if (shown <= boundAnnounced_) return;
  boundAnnounced_ = shown;
  std::fprintf(progress_, "c bound lb=%d cpu=%.2f wall=%.2f\n", shown, processCpuClock() / 1000000.0,
               (wallClock() - wallStart_) / 1000000.0);
  std::fflush(progress_);
}

BestRecord::Snapshot BestRecord::snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Snapshot{height_, evalMode_, source_, parent_};
}

void updateBestDecomposition(Search& s, Node* root) {
  if (root == nullptr) return;
  const int h = std::max(root->height, s.forestRestHeight);
  if (h >= s.bestHeight) return;
  // bestTree is overwritten only after the height test, and before recordOwnBest, which offers its
  // contents to the shared record.
  nodeParents(s, s.bestTree);
  recordOwnBest(s, h, s.cfg.separators.modeEvalSeparator);
}

void nodeParents(const Search& s, std::vector<int>& parent) {
  const int n = s.g.n;
  for (int v = 0; v < n; v++) {
    const Node* f = s.work.theNodes[v].father;
    parent[v] = f != nullptr ? f->vertex + 1 : 0;
  }
}

void recordOwnBest(Search& s, int height, int evalMode) {
  s.bestHeight = height;
  s.bestEvalMode = evalMode;
  // The search keeps its own best even when the shared record turns the offer down; the search
  // index settles ties there.
  if (s.shared != nullptr) s.shared->offer(height, s.bestTree, evalMode, s.searchIndex);
}

void noteBuilt(Search& s, int height, const std::vector<int>& parent) {
  if (height >= s.builtHeight) return;
  s.builtHeight = height;
  s.builtTree = parent;
}

}  // namespace ranvik::detail
