// ranvik-check: validates a solution file against its graph.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "io/check.h"
#include "io/formats.h"
#include "io/lire.h"
#include "io/messages.h"

using namespace ranvik::detail;

namespace {

// Every failure other than an invalid solution: a bad command line, a file that
// cannot be read, a malformed graph, memory that ran out.
constexpr int kStatusError = 2;

// Returns the status rather than exiting, so that main can write "return usage()" at each point
// where the command line is refused.
int usage() {
  std::fprintf(stderr, "usage: ranvik-check [-format <name>] GRAPH SOLUTION\n");
  return kStatusError;
}

}  // namespace

// Exit status 0 means a valid tree, 1 an invalid one and 2 that no verdict was reached. The
// verdict goes to standard output and errors to standard error, so a script can tell a bad
// solution from a failed run.
int main(int argc, char** argv) {
  // -format names the graph's format as for ranvik (by default told by the content).
  GraphFormat format = GraphFormat::automatic;
  const char* paths[2] = {nullptr, nullptr};
  int given = 0;
  // The option may stand before, between or after the two paths, since words that are not -format
  // fill paths in order: GRAPH first, then SOLUTION.
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "-format") == 0) {
      // Checked before ++i below, which would otherwise step onto the null pointer that ends argv.
      if (i + 1 >= argc) return usage();
      if (!graphFormatFromName(argv[++i], format)) {
        std::fprintf(stderr, "ranvik-check: option -format: %s is not a format\n", quotedWord(argv[i]).c_str());
        return usage();
      }
    } else if (given < 2) {
      paths[given++] = argv[i];
    } else {
      return usage();
    }
  }
  if (given != 2) return usage();
  const std::string graphPath = paths[0];
  const std::string solutionPath = paths[1];

  std::FILE* gf = std::fopen(graphPath.c_str(), "rb");
  if (gf == nullptr) {
    std::fprintf(stderr, "ranvik-check: unable to open graph file %s: %s\n", printable(graphPath).c_str(),
                 std::strerror(errno));
    return kStatusError;
  }
  Graph graph;
  try {
    graph = readGraph(gf, graphPath, format, false, 0);
  } catch (const InputError& e) {
    // Both handlers return, so each closes the graph file itself; the close after the try block
    // serves only the successful read.
    std::fclose(gf);
    std::fprintf(stderr, "%s\n", e.what());
    return kStatusError;
  } catch (const std::bad_alloc&) {
    std::fclose(gf);
    std::fprintf(stderr, "%s: not enough memory for a graph of this size\n", printable(graphPath).c_str());
    return kStatusError;
  }
  std::fclose(gf);

  CheckResult r;
  // Holding the text and checking it both take memory, so one handler covers the two steps.
  try {
    std::string text;
    if (!readSolutionFile(solutionPath, text)) {
      std::fprintf(stderr, "ranvik-check: unable to read solution file %s: %s\n", printable(solutionPath).c_str(),
                   std::strerror(errno));
      return kStatusError;
    }
    r = checkSolutionText(graph, text);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ranvik-check: not enough memory to check the solution file %s\n",
                 printable(solutionPath).c_str());
    return kStatusError;
  }
  if (r.valid) {
    std::printf("valid height %d\n", r.height);
    return 0;
  }
  std::printf("invalid: %s\n", r.violation.c_str());
  // Status 1 is kept for this case alone, apart from kStatusError.
  return 1;
}
