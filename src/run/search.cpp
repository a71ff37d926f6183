// The mutable state of one search.
#include "run/search.h"

namespace ranvik::detail {

Search::Search(const Graph& graph, const Settings& settings) : cfg(settings), g(graph) {
  rng.seed(settings.budget.seed);
  separationRuns = settings.separators.nbRunsSeparation;
  startTime = processorClock();
  clock.setCounting(settings.budget.countWork);
  exactWhole.setClock(&clock);
  exactPart.setClock(&clock);
  bottomUp.setClock(&clock);
  anneal.setClock(&clock);
}

namespace {

// A first tree still under way once the search has taken 1 / kHurryShare of
// the time limit is hurried.
constexpr int64_t kHurryShare = 2;
// Under a run budget nothing reads the time limit (a budget that ends the
// search must give the same tree under any limit): before any run has told the
// budget's length, the first tree's rules count from the default time limit's
// length in counted work.
constexpr int64_t kBudgetFirstTreeTicks = 30 * 1000000LL;
// The levels of a first tree whose sets get full flushes: those of at least a
// sixteenth of the graph, about log2 16 + 1 of them.
constexpr double kHurriedLevels = 5.0;

}  // namespace

int64_t Search::firstTreeTicks() const {
  return clock.counting() ? kBudgetFirstTreeTicks : limitMicros(cfg.budget.time_limit);
}

bool Search::hurryDue(int64_t now) const { return (now - clockStart()) * kHurryShare >= firstTreeTicks(); }

/* A hurried first tree spreads the rest of the time limit (of firstTreeTicks
   under a run budget) over its sets by their sizes: all the sets of one level
   of the recursion hold at most the graph, so a set of k vertices gets the
   time after the hurry over kHurriedLevels times k / n. The time counts from
   the start of the set's search, so the set under way when the hurry comes (on
   graphs of millions of vertices, the top set's search alone can take several
   times the limit) ends at once, with the best separation found so far. */
bool Search::setOverdue() {
  const int64_t now = clock.now();
  if (!hurriedFirstTree) {
    if (!hurryDue(now)) return false;
    hurriedFirstTree = true;
  }
  const double rest = static_cast<double>(firstTreeTicks()) * (1.0 - 1.0 / static_cast<double>(kHurryShare));
  const double share = rest / kHurriedLevels * static_cast<double>(hurrySetSize) / static_cast<double>(g.n);
  return static_cast<double>(now - hurrySetStart) >= share;
}

StopTest Search::stopTest() {
  auto due = [](void* owner) { return static_cast<Search*>(owner)->overdue(); };
  return StopTest(stopSearch, startTime, cfg.budget.time_limit, bestHeight, g.n, SetDeadline{due, this},
                  clock.stopPointer());
}

Search::~Search() {
  for (Set set : theSets) freeSet(set);
  freeSubtreeSets(imp.subtreeSets.data(), static_cast<int>(imp.subtreeSets.size()));
}

}  // namespace ranvik::detail
