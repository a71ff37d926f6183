// Subtree re-solve and top-chain search: exact forests for parts of a tree, and lower trees near it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exact/bottomup.h"
#include "exact/exact.h"
#include "core/graph.h"

// Per-vertex tables of the re-solve, sized once per graph.
struct ResolveState {
  std::vector<int> childStart, childList, depth, height, size, order, members, stack;
  // Top windows: local index of each window vertex (-1 outside), the hanging
  // subtrees with their attachment sets, the gadget graph and its edges.
  std::vector<int> local, mark, hangRoot, hangHeight, attachStart, attach, hangOrder, gadgetOf, newDepth;
  std::vector<uint64_t> attachKey;
  std::vector<std::pair<int, int>> edges;
  std::vector<int> gadgetVerts;
  std::vector<int> rank;  // per loaded vertex: its depth in the current tree, the order of roots tried
  Graph gadget;
  int stamp = 0;
  // Per problem met before (a key of its vertex set or gadget and its height):
  // the failed attempts on it, or kSettled once proven to have no lower forest.
  std::unordered_map<uint64_t, int> attempts;
  int windowGrowth = 0;  // quarters of the window limit added so far
};

// Releases the per-vertex tables of st (they serve one call) and keeps what the
// calls learnt: the attempts per problem and the window growth.
void releaseResolveTables(ResolveState& st);

// parent: a valid elimination forest of g (1-based parent per vertex, 0 for a
// root). A subtree of at most maxSize vertices sees only its own vertices and the
// ancestors of its root, so any forest of its vertices hung under the same parent
// keeps the tree valid. Walks the subtrees on a deepest branch bottom-up, solves
// each with the solver, at most subtreeTicks of processor time each, and
// replaces it when a lower forest is found (a problem met again gets twice the
// time of its last failed attempt, one proven to have no lower forest is skipped);
// starts again on the new tree until
// the deepest branch gives nothing or the clock reaches deadline. Never raises the
// height. Returns the height of the forest in parent at the end.
//
// A larger subtree on that branch gets a top window instead (see resolve.cpp):
// its top levels, as many as keep the gadget graph within maxWindow vertices,
// are solved again with the subtrees below them kept as they are; 0 turns top
// windows off. Once every problem on the deepest branch is settled, the window
// limit (and with it the size of subtrees solved whole) grows by a quarter. A
// subtree solved whole whose solve is cut short gets a top window of at most
// half its size. The solver is left deciding from the upper bound, with the
// last problem's ranks: it serves the re-solve only.
int resolveSubtrees(const Graph& g, ExactSolver& solver, ResolveState& st, std::vector<int>& parent, int maxSize,
                    int64_t subtreeTicks, int64_t deadline, int maxWindow = 0);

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
