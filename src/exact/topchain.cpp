// The top-chain search.
#include "exact/topchain.h"

#include "core/tree.h"

namespace ranvik::detail {

void TopChainSearch::start(const Graph& g, const std::vector<int>& parent) {
  g_ = &g;
  const int n = g.n;
  startHeight_ = forestDepths(parent, 1, depth_, stack_);
  // Vertices per level, in tree_ for now.
  tree_.assign(static_cast<size_t>(n) + 2, 0);
  for (int v = 0; v < n; v++) tree_[depth_[v]]++;
  int c = 0;
  while (c < n && tree_[c + 1] == 1) c++;
  // The rest must be left a height of at least 1: t <= h - 2.
  c = std::max(0, std::min(c, startHeight_ - 2));
  chain_.assign(static_cast<size_t>(c), -1);
  for (int v = 0; v < n; v++)
    if (depth_[v] <= c) chain_[depth_[v] - 1] = v;
  t_ = c;
  loaded_ = false;
}

int TopChainSearch::step(int64_t deadline) {
  while (t_ > 0) {
    if (!loaded_) {
      rest_.clear();
      for (int v = 0; v < g_->n; v++)
        if (depth_[v] > t_) rest_.push_back(v);
      decider_.load(*g_, rest_.data(), static_cast<int>(rest_.size()));
      loaded_ = true;
    }
    const int r = decider_.decide(startHeight_ - 1 - t_, deadline);
    if (r == BottomUpDepth::Yes) {
      tree_.assign(static_cast<size_t>(g_->n), -1);
      for (int i = 1; i < t_; i++) tree_[chain_[i]] = chain_[i - 1];
      const std::vector<int>& p = decider_.parents();
      for (size_t j = 0; j < rest_.size(); j++) tree_[rest_[j]] = p[j] >= 0 ? rest_[p[j]] : chain_[t_ - 1];
      height_ = forestDepths(tree_, 0, depth_, stack_);
      // Answered: nothing is left to try on the forest started on.
      t_ = 0;
      return Yes;
    }
    if (r != BottomUpDepth::No && !decider_.outOfMemory()) return Aborted;
    t_--;
    loaded_ = false;
  }
  return No;
}

}  // namespace ranvik::detail
