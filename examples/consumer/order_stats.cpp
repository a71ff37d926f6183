// The figures of the symbolic Cholesky factorization of a graph's matrix under
// an elimination ordering, for the program's -save_order files:
//
//   ranvik -file grid6x6.gr -runs 20 -s 1 -save_order g.order
//   order_stats grid6x6.gr g.order     # prints: nonzeros 178 fill 82 flops 974 height 11 front 8
//
// The ordering file holds the vertices 1 .. n, one a line, first eliminated
// first; without it, the natural ordering 1 .. n. Status 1 on a file that
// cannot be read, or an ordering that is not one of the graph's vertices.
#include <ranvik/ranvik.h>

#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: order_stats GRAPH [ORDERING]\n");
    return 2;
  }
  try {
    const ranvik::Graph g = ranvik::Graph::read(argv[1]);
    std::vector<int> order;
    if (argc == 3) {
      std::ifstream in(argv[2]);
      if (!in) throw ranvik::Error(std::string("unable to open ") + argv[2]);
      const std::string name = argv[2];
      long long v;
      while (in >> v) {
        if (v < 1 || v > g.vertices())
          throw ranvik::Error(name + ": entry " + std::to_string(order.size() + 1) + ": vertex " + std::to_string(v) +
                              " out of range 1.." + std::to_string(g.vertices()));
        order.push_back(static_cast<int>(v - 1));
      }
      if (!in.eof()) throw ranvik::Error(name + ": entry " + std::to_string(order.size() + 1) + " is not a vertex number");
    } else {
      order.resize(static_cast<size_t>(g.vertices()));
      std::iota(order.begin(), order.end(), 0);
    }
    const ranvik::Fill f = ranvik::fill(g, order);
    std::printf("nonzeros %lld fill %lld flops %.0f height %d front %d\n", static_cast<long long>(f.nonzeros),
                static_cast<long long>(f.fill), f.flops, f.height, f.front);
  } catch (const ranvik::Error& e) {
    std::fprintf(stderr, "order_stats: %s\n", e.what());
    return 1;
  }
  return 0;
}
