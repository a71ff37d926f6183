// The mutable state of one search.
#include "search.h"

Search::Search(const Graph& graph, const Settings& settings) : cfg(settings), g(graph) {
  rng.seed(settings.seed);
  // runWorker sets this again, less the time already spent.
  startTime = processorClock();
}

Search::~Search() {
  // Copying a search is deleted, so no second one frees these sets.
  for (Set set : theSets) freeSet(set);
  freeSubtreeSets(imp.subtreeSets.data(), static_cast<int>(imp.subtreeSets.size()));
}
