// Fuzz target: a short search of each method on the graph read; the best tree
// must be a valid elimination tree of the claimed height.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/check.h"
#include "construct/decompose.h"
#include "construct/greedy.h"
#include "run/runloop.h"
#include "run/schedule.h"
#include "construct/workspace.h"
#include "fuzz_common.h"
#include "io/lire.h"
#include "run/search.h"

using namespace ranvik::detail;

namespace {

uint64_t hashBytes(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ULL;
  for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 1099511628211ULL;
  return h;
}

void searchAndCheck(const Graph& g, int algo, uint64_t seed) {
  Settings cfg;
  cfg.methods.algo = static_cast<BuildMethod>(algo);
  cfg.budget.nb_runs = algo == 2 ? 4 : 2;
  cfg.budget.time_limit = 2;
  cfg.budget.seed = seed;
  // Fewer separator searches and flushes than the defaults keep one input to
  // milliseconds; the input's hash picks them and the improvement steps.
  cfg.separators.nbRunsSeparation = 1 + static_cast<int>(seed % 3);
  cfg.separators.nbFlushes = 1 + static_cast<int>((seed >> 4) % 20);
  cfg.improvement.searchEjectionsInCriticalBranch = (seed >> 12) % 4 != 0;
  cfg.improvement.pullUpIndependentSubtrees = (seed >> 16) % 4 != 0;
  Search s(g, cfg);
  testDecompose(s);
  const int n = g.n;
  if (n == 0) return;
  if (s.bestHeight > n) fuzzing::failure("no tree after a few runs");
  std::vector<int> parent(static_cast<size_t>(n));
  for (int v = 0; v < n; v++) parent[v] = s.bestTree[v] - 1;
  CheckResult r = checkForest(g, parent);
  if (!r.valid) {
    std::fprintf(stderr, "method %d: %s\n", algo, r.violation.c_str());
    fuzzing::failure("best tree is not an elimination tree");
  }
  if (r.height != s.bestHeight) {
    std::fprintf(stderr, "method %d: height %d, claimed %d\n", algo, r.height, s.bestHeight);
    fuzzing::failure("best tree's height differs from the claimed one");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (fuzzing::declaredVertexCount(text) > 300) return 0;
  Graph g;
  try {
    g = lireGrapheFromString(text, "fuzz", true, 64);
  } catch (const InputError&) {
    return 0;
  }
  const uint64_t seed = hashBytes(data, size);
  for (int algo = 0; algo <= 2; algo++) searchAndCheck(g, algo, seed + static_cast<uint64_t>(algo));
  return 0;
}
