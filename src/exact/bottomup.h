// Tree depth at most k, decided bottom-up from the connected sets that can be subtrees of a tree of height k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/graph.h"
#include "core/workclock.h"
#include "exact/setmemo.h"

namespace ranvik::detail {

// Decides "tree depth at most k?" for a vertex set of the graph by building,
// level by level, every connected set C that can hang as a subtree of height d
// in a forest of height k: one whose neighbourhood has at most k - d vertices
// (its ancestors). Such a set is a root and subtrees of lower levels, so no set
// that needs a deeper tree is ever built; refuting k costs as much as the sets
// that can take part in a forest of height k, which on sparse graphs are far
// fewer than the sets a root-first search must refute.
class BottomUpDepth {
 public:
  enum Answer { No, Yes, Aborted };

  explicit BottomUpDepth(int64_t memoBytes);

  // Takes the subgraph of g induced by verts[0 .. count-1] (connected or not, no
  // repeated vertex); g must outlive the decisions on it.
  void load(const Graph& g, const int* verts, int count);

  // Answers for the loaded set: Yes with parents() a forest of height at most k,
  // No when every elimination forest is higher, Aborted when the processor clock
  // reaches deadline, the stop signal is raised or the sets outgrow the memory.
  // A call with the k of a decision cut short goes on from where it stopped.
  int decide(int k, int64_t deadline);

  // After Yes: the parent of each vertex as an index into verts, -1 for a root.
  const std::vector<int>& parents() const { return parent_; }
  // Sets built for the component being decided.
  int64_t sets() const { return memo_.size(); }
  // Whether the last decision was aborted by the memory allowed: it never goes on.
  bool outOfMemory() const { return memoryOut_; }
  int64_t memoBytes() const { return memoBytes_; }
  // The memory its sets may take from the next load on.
  void setMemoBytes(int64_t bytes) { memoBytes_ = bytes; }
  // The clock its deadlines are read on and its work charged to (none: the
  // processor clock, nothing charged).
  void setClock(WorkClock* clock) { clock_ = clock; }

 private:
  using Word = uint64_t;

  void startComponent();
  int runComponent();
  void buildLists();
  void buildForest(int entry);
  const Word* row(int v) const { return adj_.data() + static_cast<size_t>(v) * W_; }
  bool insert(const Word* S, const Word* N, int depth, int root);
  bool timeUp();
  void chargeWork();
  int decideFrom(int k);
  int64_t memoUsed() const;
  int64_t sideBytes() const;
  void releaseMemory();
  bool startRoot(int r);
  bool extensions(int r, int top, int p, const Word* U, const Word* B);
  bool closeOff(int r, const Word* U, const Word* B, int free);
  int walkPart(int x, const Word* allowed, Word* seen, Word* out, int limit);
  bool lowerPiece(const Word* X, int size) const;
  bool buildNew(int r, const Word* C, const Word* N);
  int partsAround(int r, const Word* U, const Word* B, int free, int& bad);
  void splitCandidates(int a, const Word* X, Word* cand);
  bool buildSplits(int r, const Word* X, const Word* cand, const Word* B);
  Word* candidatesAt(int depth) {
    return index_.data() + static_cast<size_t>(rootWords_) * (2 * indexed_.size() + static_cast<size_t>(planes_) +
                                                             static_cast<size_t>(depth));
  }

  int64_t memoBytes_;
  int64_t deadline_ = 0;
  int64_t ticks_ = 0;
  // Steps of the combination search made and those charged to clock_.
  int64_t steps_ = 0, chargedSteps_ = 0;
  WorkClock* clock_ = nullptr;
  bool memoryOut_ = false;

  // The loaded set: its components as lists of indices into verts.
  const Graph* g_ = nullptr;
  std::vector<int> verts_, compStart_, compMembers_;

  // Where the decision of k_ stands: the component, the level and the root that
  // come next; started_ once the component's adjacency and first level are built.
  int k_ = -1, comp_ = 0, level_ = 0, nextRoot_ = 0, answer_ = Aborted, listsLevel_ = -1;
  int top_ = -1;  // top of the combination stack of root nextRoot_, -1 before it starts
  bool started_ = false, built_ = false;

  // The component being decided, in local numbering.
  int n_ = 0, W_ = 1;
  std::vector<Word> adj_;
  std::vector<int> globalOf_;  // local vertex -> index into the caller's verts

  // Entries: a set, its neighbourhood, the height it was built with, its root.
  SetMemo memo_;

  // Per level: the entries usable as subtrees, listed per neighbour vertex, the
  // ones of the level below first (up to newEnd_).
  std::vector<int> listStart_, listFill_, list_, newEnd_;
  // Combination stack: per depth the union so far, the neighbourhood so far, and
  // the next candidate position (the candidate sets of depths 1 on are in index_).
  std::vector<Word> unionAt_, borderAt_, work_;
  std::vector<int> candPos_;
  // The index of the current root's list: the vertices indexed and their slots,
  // then in index_ (rootWords_ words each) per indexed vertex the pieces that
  // hold it, per indexed vertex the pieces that border on it, planes_ planes of
  // the border sizes, and the candidate sets per depth.
  std::vector<int> indexed_, slot_, clashes_, inBorder_;
  std::vector<Word> index_;
  int rootCount_ = 0, rootWords_ = 0, planes_ = 0, rootLargest_ = 0;
  std::vector<int> compOf_, compFirst_;  // closeOff's components of W0 minus r and U
  int wholeEntry_ = -1;  // the entry of the whole component once closeOff built it

  // Whole-set workspace.
  std::vector<int> parent_, localOf_, posOf_, queue_;
};

}  // namespace ranvik::detail
