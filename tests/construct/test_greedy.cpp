// The greedy method, end to end on small graphs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "construct/decompose.h"
#include "construct/greedy.h"
#include "construct/workspace.h"
#include "fixtures.h"
#include "run/runloop.h"
#include "run/runner.h"
#include "run/schedule.h"
#include "run_fixtures.h"

using namespace ranvik::detail;

TEST(Greedy, ReachesKnownDepths) {
  for (const KnownDepth& k : knownDepths()) {
    Graph g = makeGraph(k.n, k.edges);
    RunResult r = run(g, quick(1, 50));
    EXPECT_EQ(r.height, k.depth) << k.name;
    expectValidSolution(g, r);
  }
}


// These sizes sit on either side of the method's limit. A clique's elimination tree is a single
// path, so 780 vertices give height 780, while on 781 both runs fail and the summary reads
// runs=0/2.
TEST(Greedy, CliqueDepthLimit) {
  {
    Graph g = makeGraph(780, cliqueEdges(780), false);
    RunResult r = run(g, quick(1, 1));
    EXPECT_EQ(r.height, 780);
    expectValidSolution(g, r);
  }
  {
    Graph g = makeGraph(781, cliqueEdges(781), false);
    RunResult r = run(g, quick(1, 2));
    EXPECT_EQ(r.height, 782);  // n + 1: no run succeeded
    EXPECT_NE(r.summary.find("runs=0/2 "), std::string::npos) << r.summary;
    // Without a tree the solution keeps a single entry, with no parent for each vertex.
    EXPECT_EQ(r.solution.size(), 1u);
  }
}
