// Fuzz target: any bytes given to the format readers, the format detected or
// named, give a graph or one InputError; gzip data is decompressed as it is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/formats.h"
#include "fuzz_common.h"
#include "io/gzip.h"
#include "io/lire.h"

using namespace ranvik::detail;

namespace {

// The largest number among the tokens of the first four lines that are neither
// blank nor comments (where the headers of DIMACS, METIS and Matrix Market
// are), clamped at 10^12.
long long largestHeaderNumber(std::string_view text) {
  long long largest = 0;
  size_t p = 0;
  for (int lines = 0; lines < 4 && p < text.size();) {
    size_t e = text.find('\n', p);
    if (e == std::string_view::npos) e = text.size();
    const std::string_view line = text.substr(p, e - p);
    p = e + 1;
    const size_t first = line.find_first_not_of(" \t\r\f\v");
    if (first == std::string_view::npos || line[first] == 'c' || line[first] == '%') continue;
    lines++;
    long long v = 0;
    for (char c : line) {
      if (c >= '0' && c <= '9') {
        if (v < 1000000000000LL) v = v * 10 + (c - '0');
        if (v > largest) largest = v;
      } else {
        v = 0;
      }
    }
  }
  return largest;
}

// The largest number anywhere in the text, clamped at 10^12: an edge list's
// vertex count is its largest vertex number.
long long largestNumber(std::string_view text) {
  long long largest = 0, v = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (v < 1000000000000LL) v = v * 10 + (c - '0');
      largest = std::max(largest, v);
    } else {
      v = 0;
    }
  }
  return largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string plain = text;
  if (isGzip(text)) {
    try {
      plain = gunzip(text, "fuzz");
    } catch (const InputError&) {
    }
  }
  // Declared counts are allocated as the headers say: keep them small.
  if (fuzzing::declaredVertexCount(plain) > 100000 || largestHeaderNumber(plain) > 100000) return 0;
  const bool smallNumbers = largestNumber(plain) <= 100000;
  for (GraphFormat format : {GraphFormat::automatic, GraphFormat::gr, GraphFormat::dimacs, GraphFormat::metis,
                             GraphFormat::mtx, GraphFormat::edges}) {
    // Detection may take the text for an edge list, whose numbers make its vertices.
    if (!smallNumbers && (format == GraphFormat::edges || format == GraphFormat::automatic)) continue;
    try {
      // One megabyte for adjacency sets: small graphs get them, larger ones not.
      Graph g = readGraphText(text, "fuzz", format, true, 1);
      fuzzing::checkGraphInvariants(g);
    } catch (const InputError& e) {
      const std::string what = e.what();
      if (what.rfind("fuzz:", 0) != 0) fuzzing::failure("error message does not name the source");
    }
  }
  return 0;
}
