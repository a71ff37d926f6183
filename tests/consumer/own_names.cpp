// A caller of the library with global names of its own that the solver's
// internals also use (wallClock, Graph, term): it links against both archives
// and solves a small graph through the public interface. A link error here
// ("multiple definition") means an internal name left the namespace ranvik.
#include <ranvik/ranvik.h>

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

// The caller's own clock, graph record and signal handler.
double wallClock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Graph {
  int n = 0;
  std::vector<std::pair<int, int>> edges;
};

int terms = 0;
void term(int) { terms++; }

int main() {
  Graph own;
  own.n = 8;
  for (int v = 0; v + 1 < own.n; v++) own.edges.emplace_back(v, v + 1);  // a path of 8 vertices
  own.edges.emplace_back(0, 4);

  const double start = wallClock();
  term(0);
  ranvik::Options options;
  options.runs = 20;
  options.seed = 1;
  const ranvik::Graph g = ranvik::Graph::fromEdges(own.n, own.edges);
  const ranvik::Result r = ranvik::solve(g, options);
  int height = 0;
  const std::string problem = ranvik::check(g, r.parents, &height);
  if (!problem.empty() || height != r.height || terms != 1 || wallClock() < start) {
    std::printf("invalid result: %s (height %d, reported %d)\n", problem.c_str(), height, r.height);
    return 1;
  }
  std::printf("height %d with the caller's own wallClock, Graph and term\n", r.height);
  return 0;
}
