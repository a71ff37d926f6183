// Fuzz target: any bytes given to the graph reader give a graph or one InputError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "io/lire.h"

using namespace ranvik::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Large declared counts are refused or allocated as the header says; keep
  // the allocations of one input small.
  if (fuzzing::declaredVertexCount(text) > 100000) return 0;
  try {
    // One megabyte for adjacency sets: small graphs get them, larger ones the
    // neighbour lists only, so both forms of the adjacency test are exercised.
    Graph g = lireGrapheFromString(text, "fuzz", true, 1);
    fuzzing::checkGraphInvariants(g);
  } catch (const InputError& e) {
    const std::string what = e.what();
    if (what.rfind("fuzz:", 0) != 0) fuzzing::failure("error message does not name the source");
  }
  return 0;
}
