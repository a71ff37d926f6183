// ranvik: reads a graph and searches low elimination trees of it.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <new>

#include "decompose.h"
#include "lire.h"
#include "messages.h"
#include "search.h"
#include "settings.h"

namespace {

void* runSearch(void* arg) {
  testDecompose(*static_cast<Search*>(arg));
  return nullptr;
}

// The construction methods recurse once per level of the tree being built; the
// search runs on a thread with a stack large enough for the deepest trees.
void runWithLargeStack(Search& search) {
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, size_t(1) << 30) == 0 &&
      pthread_create(&thread, &attr, runSearch, &search) == 0) {
    pthread_join(thread, nullptr);
  } else {
    testDecompose(search);
  }
  pthread_attr_destroy(&attr);
}

// Empties the solution file when it is a regular one (a device or a pipe has
// nothing to empty). False with errno set when that fails.
bool emptyFile(std::FILE* f) {
  struct stat st;
  const int fd = ::fileno(f);
  if (::fstat(fd, &st) != 0) return false;
  return !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  installStopHandler();
  CommandLine cl = parseCommandLine(argc, argv, static_cast<uint64_t>(std::time(nullptr)), stdout, stderr);
  if (cl.exitStatus >= 0) return cl.exitStatus;
  const Settings& settings = cl.settings;

  int64_t startTime = processorClock();
  const std::string source = cl.input != nullptr ? cl.file_name : std::string("<stdin>");
  Graph graph;
  try {
    graph = lireGraphe(cl.input != nullptr ? cl.input : stdin, source, settings.algo != 1, settings.maxMemory);
  } catch (const InputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: not enough memory for a graph of this size\n", printable(source).c_str());
    return 1;
  }
  if (cl.input != nullptr) std::fclose(cl.input);
  // The graph is read: only now may a previous solution be replaced.
  if (cl.fileSolution != nullptr && !emptyFile(cl.fileSolution)) {
    reportWriteError(cl.solution_name);
    return 1;
  }
  if (settings.trace) std::printf("n=%d m=%d\n", graph.n, graph.m);

  Search search(graph, settings);
  search.startTime = startTime;
  search.fileSolution = cl.fileSolution;
  search.solutionName = cl.solution_name;
  search.last_name = cl.last_name;
  runWithLargeStack(search);
  int status = search.outputWriteFailed || search.solutionWriteFailed ? 1 : 0;
  if (cl.fileSolution != nullptr && std::fclose(cl.fileSolution) != 0 && !search.solutionWriteFailed) {
    reportWriteError(cl.solution_name);
    status = 1;
  }
  return status;
}
