// ranvik-check: validates a solution file against its graph.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/check.h"
#include "io/formats.h"
#include "io/lire.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ranvik-check GRAPH SOLUTION\n");
    return 2;
  }
  const char* graphPath = argv[1];
  const char* solutionPath = argv[2];

  std::FILE* gf = std::fopen(graphPath, "rb");
  if (gf == nullptr) {
    std::fprintf(stderr, "ranvik-check: unable to open graph file %s: %s\n", graphPath, std::strerror(errno));
    return 2;
  }
  Graph graph;
  try {
    graph = readGraph(gf, graphPath, GraphFormat::automatic, false, 0);
  } catch (const InputError& e) {
    std::fclose(gf);
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  std::fclose(gf);

  std::string text;
  if (!readSolutionFile(solutionPath, text)) {
    std::fprintf(stderr, "ranvik-check: unable to read solution file %s: %s\n", solutionPath, std::strerror(errno));
    return 2;
  }

  CheckResult r = checkSolutionText(graph, text);
  if (r.valid) {
    std::printf("valid height %d\n", r.height);
    return 0;
  }
  std::printf("invalid: %s\n", r.violation.c_str());
  return 1;
}
