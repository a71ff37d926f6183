// The mutable state of one search.
#include "search.h"

Search::Search(const Graph& graph, const Settings& settings) : cfg(settings), g(graph) {
  rng.seed(settings.seed);
  startTime = processorClock();
}

Search::~Search() {
  for (Set set : theSets) freeSet(set);
  for (Node& node : theNodes) freeSet(node.setOfNodes);
}
