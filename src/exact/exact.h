// Exact tree depth of a vertex set of the graph: branching on the root, memoised decisions, lower bounds.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/workclock.h"

#include "core/graph.h"

namespace ranvik::detail {

// What a call of ExactSolver::solve ended with.
struct ExactOutcome {
  int lowerBound = 0;     // proven: every elimination forest of the set is at least this high
  int height = 0;         // height of the forest of parents() when found
  bool found = false;     // a forest lower than the upper bound was built
  bool complete = false;  // nothing is left to search: found with height == lowerBound,
                          // or lowerBound reached the upper bound
};

// Decides "tree depth at most k?" for connected vertex sets by trying every root
// and solving the components left with k - 1, and iterates k upwards from a lower
// bound, each failed k raising the bound proven. Decisions are memoised per vertex
// set (lower bound proven, and the height reached with the root that reached it),
// in a table of bounded size that is emptied when it fills up.
class ExactSolver {
 public:
  explicit ExactSolver(int64_t memoBytes);

  // Takes the subgraph of g induced by verts[0 .. count-1] (connected or not, no
  // repeated vertex); what was known about the previous set is forgotten.
  void load(const Graph& g, const int* verts, int count);

  // Searches for a forest of height below upper, resuming from what previous calls
  // on the same set proved, until it is found or proven impossible, the processor
  // clock reaches deadline, or the stop signal is raised.
  ExactOutcome solve(int upper, int64_t deadline);

  // Takes lb as proven elsewhere for the loaded set (every elimination forest of
  // it is at least that high): the search starts from it.
  void raiseLowerBound(int lb) { knownLb_ = std::max(knownLb_, lb); }
  // Roots are tried by rising rank (rank[i] for the loaded vertex i), ties by
  // falling degree; without ranks (the default after load) by falling degree.
  void setRootRanks(const std::vector<int>& rank) { rank_ = rank; }
  // Whether solve decides k = upper - 1 each time (each yes lowers the upper
  // bound, a no proves it optimal) instead of k rising from the lower bound.
  void setFromUpper(bool fromUpper) { fromUpper_ = fromUpper; }

  int size() const { return n_; }
  int lowerBound() const { return lb_; }
  // The loaded vertices, in the order of load.
  const std::vector<int>& vertices() const { return verts_; }
  // After a found outcome: the parent of each loaded vertex as an index into
  // vertices(), -1 for a root.
  const std::vector<int>& parents() const { return best_; }
  // Search nodes visited since the last load.
  int64_t nodes() const { return nodes_; }
  // The clock its deadlines are read on and its work charged to (none: the
  // processor clock, nothing charged).
  void setClock(WorkClock* clock) { clock_ = clock; }
  WorkClock* clock() const { return clock_; }
  // The memory its memo may take from the next load on.
  void setMemoBytes(int64_t bytes) { memoBytes_ = bytes; }
  // A set branches on its minimal separators while it has at most this many
  // (counting all sizes), otherwise on its roots; 0 always branches on the roots.
  void setSeparatorLimit(int limit) { sepLimit_ = limit; }
  // A sparse set (average degree below 3) branches on its minimal
  // separators only while it has at most this many per vertex (and at most the
  // limit above); 0 makes sparse sets branch on their roots.
  void setSparseSeparatorsPerVertex(int perVertex) { sparseSepPerVertex_ = perVertex; }

 private:
  using Word = uint64_t;
  struct Slot {
    uint32_t stamp;  // slot in use when equal to generation_
    uint32_t hash;
    int lb;          // proven lower bound of the set
    int ub;          // height reached with root, or a value above any height
    int root;
    bool manySeparators;  // more minimal separators than the limit: branch on roots
  };
  struct Level {  // workspace of one recursion level
    std::vector<Word> cand, rest, comps, seps, cut;
    std::vector<int> order, compSize, compOrder, sepSize, sepTable;
  };
  enum Answer { No, Yes, Aborted, Unknown };

  const Word* row(int v) const { return adj_.data() + static_cast<size_t>(v) * W_; }
  int split(const Word* set, int without, Level& L);
  int decide(const Word* S, int s, int k, int lev);
  int minimalSeparators(const Word* S, int limit, Level& L);
  bool addSeparators(const Word* S, const Word* X, int limit, Level& L);
  int separatorBranch(const Word* S, int s, int k, int limit, int lev, uint64_t h);
  bool hasCore(const Word* S, int k);
  bool dominated(int u, const Word* S) const;
  bool build(const Word* S, int s, int bound, int parent, int lev);
  int contractionBound(const Word* C);
  int pathBoundOf(const Word* C);
  bool timeUp();
  void chargeWork();

  uint64_t hashOf(const Word* S) const;
  int find(const Word* S, uint64_t h) const;
  void record(const Word* S, uint64_t h, int lb, int ub, int root, bool manySeparators = false);
  void clearMemo();
  bool resizeMemo(size_t cap);

  int64_t memoBytes_;
  int n_ = 0, W_ = 0;
  std::vector<int> verts_, localOf_, parent_, best_;
  std::vector<Word> adj_, work_, alive_;
  std::vector<int> deg_, deg2_, queue_, rank_;
  std::vector<Level> levels_;
  std::vector<Word> topComps_;
  std::vector<int> topSize_;
  Level gen_;  // components met while listing minimal separators
  std::vector<Word> cur_;
  int sepLimit_ = 2000, sparseSepPerVertex_ = 2;
  bool topReady_ = false;
  int lb_ = 0;
  int knownLb_ = 0;
  bool fromUpper_ = false;

  std::vector<Slot> slots_;
  std::vector<Word> keys_;
  size_t mask_ = 0, used_ = 0, maxUsed_ = 0;
  uint32_t generation_ = 1;

  int64_t deadline_ = 0;
  int64_t nodes_ = 0;
  int64_t chargedNodes_ = 0;
  WorkClock* clock_ = nullptr;
  bool aborted_ = false;
};

}  // namespace ranvik::detail
