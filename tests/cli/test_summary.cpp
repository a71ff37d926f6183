// What the program writes of a run: the summary line, the note of a run without
// a tree, the solution file and the failed writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/summary.h"
#include "fixtures.h"
#include "run_fixtures.h"

using namespace ranvik::detail;

namespace {

// A report on the path 0-1-2-3 with a tree of height 3: 1 the root, 0 and 2
// below it, 3 below 2.
RunReport pathReport() {
  RunReport r;
  r.height = 3;
  r.evalMode = 2;
  r.parent = {2, 0, 2, 3};
  r.counts.runsMade = 12;
  r.counts.successfulRuns = 9;
  r.counts.decompositionTicks = 1234567;
  r.counts.improvementTicks = 5000;
  r.counts.hdec = 4;
  r.counts.lowerBound = 3;
  r.nbCallsDecompose = 40;
  r.nbCallsDecomposeComponents = 7;
  r.nbCallsEject = 2;
  return r;
}

struct Written {
  std::string out, err, solution;
  ResultWrites writes;
};

Written write(const Graph& g, const RunReport& r, bool withSolution) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* sol = std::tmpfile();
  ResultOutputs o;
  o.out = out;
  o.err = err;
  o.solution = withSolution ? sol : nullptr;
  o.lastName = "p4.gr";
  Written w;
  w.writes = writeResults(g, r, o);
  w.out = readAll(out);
  w.err = readAll(err);
  w.solution = readAll(sol);
  std::fclose(out);
  std::fclose(err);
  std::fclose(sol);
  return w;
}

}  // namespace

TEST(Summary, LineAndSolutionAsTheProgramWritesThem) {
  const Graph g = makeGraph(4, pathEdges(4));
  const Written w = write(g, pathReport(), true);
  EXPECT_EQ(w.out, "p4.gr 4 3   runs=9/12   calls=40+7+2   h=3    1.23s + 0.01s   hdec=4  mode=2  lb=3\n");
  EXPECT_EQ(w.err, "");
  EXPECT_EQ(w.solution, "3\n2\n0\n2\n3\n");
  EXPECT_FALSE(w.writes.summaryFailed);
  EXPECT_FALSE(w.writes.solutionFailed);
  // Without a solution file only the summary line is written.
  const Written quiet = write(g, pathReport(), false);
  EXPECT_EQ(quiet.out, w.out);
  EXPECT_EQ(quiet.solution, "");
}

// A run without a tree says so, and its solution is the height line n + 1;
// after memory ran out the run's own message said it already.
TEST(Summary, RunWithoutATree) {
  const Graph g = makeGraph(4, pathEdges(4));
  RunReport r = pathReport();
  r.height = 5;
  r.parent.clear();
  Written w = write(g, r, true);
  EXPECT_NE(w.out.find("   h=5 "), std::string::npos) << w.out;
  EXPECT_EQ(w.err, "ranvik: no tree was found\n");
  EXPECT_EQ(w.solution, "5\n");
  r.outOfMemory = true;
  w = write(g, r, true);
  EXPECT_EQ(w.err, "");
  EXPECT_EQ(w.solution, "5\n");
}

// A full device fails both writes; each failure is reported on err by name.
TEST(Summary, FailedWritesAreReported) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  const Graph g = makeGraph(4, pathEdges(4));
  std::FILE* err = std::tmpfile();
  ResultOutputs o;
  o.out = full;
  o.err = err;
  o.solution = full;
  o.solutionName = "s.sol";
  const ResultWrites w = writeResults(g, pathReport(), o);
  EXPECT_TRUE(w.summaryFailed);
  EXPECT_TRUE(w.solutionFailed);
  const std::string said = readAll(err);
  EXPECT_NE(said.find("standard output"), std::string::npos) << said;
  EXPECT_NE(said.find("s.sol"), std::string::npos) << said;
  std::fclose(err);
  std::fclose(full);
}
