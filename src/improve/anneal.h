// Simulated annealing over elimination orders: trees of small graphs from orders moved one vertex at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "core/graph.h"
#include "core/workclock.h"
#include "core/utils.h"

namespace ranvik::detail {

/* An order of the vertices, the first ones at the top, defines the lowest
   elimination forest that keeps it: taking the vertices from the last to the
   first, each one becomes the parent of the tops of the components of the
   vertices after it that it touches (a union-find pass, linear time but for
   the inverse Ackermann factor). Any forest is kept by the orders that list
   every vertex after its ancestors, and each of them defines a forest at most
   as high, so the orders reach every height a forest reaches.

   The walk moves one vertex of a deepest branch (a vertex of the deepest
   level or one of its ancestors) to another place of the order and keeps the
   move by the annealing rule on the cost height * (n + 1) + the number of
   vertices at the deepest level: a move that empties the deepest level
   lowers the forest. A walk lasts a number of moves per vertex (1000 unless
   the caller sets another), its temperature falling linearly from a quarter
   of a level to nearly 0: early on it crosses heights, late it spreads over
   the orders of its height, thinning the deepest level. Walks start in turn
   from the search's best forest and from a fresh order (random, highest
   degree first), which reaches forests the best one's neighbourhood does not. */
class OrderAnnealing {
 public:
  // Takes g (its neighbour arrays, self-loops and repeats skipped); every table
  // is sized here. g need not outlive the call.
  void load(const Graph& g);

  // The clock its deadlines are read on and its work charged to (none: the
  // processor clock, nothing charged).
  void setClock(WorkClock* clock) { clock_ = clock; }

  // Goes on with the walk until the clock reaches deadline, the stop
  // signal or maxMoves moves of this call, walks starting on their turn from
  // best (1-based parent per vertex, 0 for a root; a valid forest of the graph
  // loaded). Returns the height of the lowest forest met since the last load,
  // whose parents are then in parents().
  int run(const std::vector<int>& best, int64_t deadline, Rng& rng, int64_t maxMoves = INT64_MAX);

  int height() const { return bestHeight_; }
  // 1-based parent per vertex, 0 for a root, of the lowest forest met.
  const std::vector<int>& parents() const { return bestParent_; }
  int64_t moves() const { return moves_; }
  // Moves per vertex of the walks started from now on (kMovesPerVertex after load).
  void setMovesPerVertex(int64_t m) { nextWalkLength_ = m * n_; }

  // Moves per vertex of one walk.
  static constexpr int kMovesPerVertex = 1000;

 private:
  // Forest of order_ into the trial tables (parents, depths, the vertices of
  // the deepest level and their count); returns its height, or as soon as a
  // vertex is deeper than heightCap a depth above heightCap (the tables then
  // unfinished). The places before first and after last must hold the vertices
  // they held in the current forest's order.
  int evaluate(int first, int last, int heightCap);
  void accept(int height);  // the trial forest becomes the walk's current one
  void startWalk(const std::vector<int>& best, Rng& rng);
  void shift(int from, int to);  // moves order_[from] to place to, the others in between by one
  void keepIfLowest();           // the current order's forest (parent_) becomes the best when lower

  int n_ = 0;
  std::vector<int> start_, adj_;  // neighbour arrays, start_[v] .. start_[v + 1]
  std::vector<int> order_, pos_, fresh_;
  std::vector<int> uf_, rank_, top_;  // evaluate's union-find: links, ranks, the top of each root's component
  // The current forest of the walk (1-based parents, depths, the vertices of
  // its deepest level) and the trial one of the move being weighed.
  std::vector<int> parent_, depth_, deepest_;
  std::vector<int> trialParent_, trialDepth_, trialDeepest_;
  std::vector<int> bestParent_;
  int bestHeight_ = 0;
  int height_ = 0, deepCount_ = 0, trialDeepCount_ = 0;
  int64_t moves_ = 0;
  int64_t walkMoves_ = 0, walkLength_ = 0, nextWalkLength_ = 0;
  int walks_ = 0;
  bool inWalk_ = false;
  WorkClock* clock_ = nullptr;
  int64_t places_ = 0;  // places of the order passed over since the last charge
  int64_t placeNanos_ = 0;  // the work charged per place
};

}  // namespace ranvik::detail
