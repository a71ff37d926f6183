// The top-chain search: a forest one lower than a given one, below the top chain of single vertices it starts with.
#pragma once

#include <cstdint>
#include <vector>

#include "core/graph.h"
#include "core/workclock.h"
#include "exact/bottomup.h"

namespace ranvik::detail {

// A forest one lower than a given one of height h, near it: the given forest
// starts with a chain, levels 1 to c of a single vertex each. For a prefix of t
// of those vertices, every component of the graph minus the prefix lies in the old
// forest below it and has neighbours only in it, so a forest of the rest of
// height at most h - 1 - t, hung below the prefix's last vertex, is a tree of
// height at most h - 1. The rest is decided by the bottom-up decision, t
// falling from c: the long prefixes leave small decisions of low height, which
// answer within milliseconds, and the shorter ones come after. Each prefix is
// decided to the end (or until its memory runs out) before the next: a decision
// goes on from where it stopped, while switching between prefixes would start
// them anew.
class TopChainSearch {
 public:
  enum Answer { No, Yes, Aborted };

  explicit TopChainSearch(int64_t memoBytes) : decider_(memoBytes) {}

  // Starts on parent, a valid elimination forest of g (1-based parent per
  // vertex, 0 for a root); g must outlive the search.
  void start(const Graph& g, const std::vector<int>& parent);
  // Goes on until deadline (processor clock) or the stop signal: Yes with tree()
  // a forest lower than the one started on, No once every prefix is refuted or
  // out of memory, Aborted when cut short (a later call goes on).
  int step(int64_t deadline);
  // The clock its deadlines are read on and its work charged to.
  void setClock(WorkClock* clock) { decider_.setClock(clock); }
  // After Yes: the parent of each vertex (-1 for a root) and the forest's height.
  const std::vector<int>& tree() const { return tree_; }
  int height() const { return height_; }

 private:
  BottomUpDepth decider_;
  const Graph* g_ = nullptr;
  std::vector<int> depth_, stack_, chain_, rest_, tree_;
  int height_ = 0, startHeight_ = 0, t_ = 0;
  bool loaded_ = false;
};

}  // namespace ranvik::detail
