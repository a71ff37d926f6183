// Solves a 10 x 10 grid with the ranvik library: a run budget, a progress
// callback, a second solve started from the first one's tree, then the tree
// checked and an elimination ordering printed.
#include <ranvik/ranvik.h>

#include <cstdio>
#include <utility>
#include <vector>

int main() {
  const int side = 10;
  std::vector<std::pair<int, int>> edges;
  for (int r = 0; r < side; r++)
    for (int c = 0; c < side; c++) {
      if (c + 1 < side) edges.emplace_back(r * side + c, r * side + c + 1);
      if (r + 1 < side) edges.emplace_back(r * side + c, (r + 1) * side + c);
    }
  const ranvik::Graph g = ranvik::Graph::fromEdges(side * side, edges);

  ranvik::Options options;
  options.runs = 50;  // a budget: the same seed gives the same tree
  options.seed = 1;
  ranvik::Callbacks callbacks;
  callbacks.progress = [](const ranvik::Progress& p) {
    std::printf("height %d (bound %d) after %.2f s\n", p.height, p.lowerBound, p.seconds);
  };
  const ranvik::Result first = ranvik::solve(g, options, callbacks);
  if (first.outOfMemory) std::printf("%s\n", first.message.c_str());

  // More runs from that tree (a resumed solve): the result is never higher.
  options.startFrom(first);
  options.seed = 2;
  const ranvik::Result r = ranvik::solve(g, options);
  if (r.outOfMemory) std::printf("%s\n", r.message.c_str());

  int height = 0;
  const std::string problem = ranvik::check(g, r.parents, &height);
  if (!problem.empty() || height != r.height || r.height > first.height) {
    std::printf("invalid tree: %s\n", problem.c_str());
    return 1;
  }
  std::printf("height %d (first solve %d), lower bound %d%s, %lld runs\n", r.height, first.height, r.lowerBound,
              r.proven ? " (optimal)" : "", static_cast<long long>(first.runs + r.runs));
  std::printf("elimination order:");
  for (int v : r.order()) std::printf(" %d", v);
  std::printf("\n");
  return 0;
}
