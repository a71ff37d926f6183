#pragma once
// Running a whole search in a test: the summary line and the solution as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "fixtures.h"
#include "cli/summary.h"
#include "run/runner.h"

using namespace ranvik::detail;

struct RunResult {
  std::string summary;
  std::vector<std::string> solution;  // lines of the solution file
  int height = -1;                    // bestHeight
};

inline std::string readAll(std::FILE* f) {
  std::string text;
  std::rewind(f);
  appendStream(f, text);
  return text;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream is(text);
  std::string line;
  while (std::getline(is, line)) out.push_back(line);
  return out;
}

// The run on g as the program makes it: the summary line (after the trace lines
// when trace) and the solution.
inline RunResult run(const Graph& g, Settings cfg, bool trace = false) {
  std::FILE* out = std::tmpfile();
  std::FILE* sol = std::tmpfile();
  RunResult r;
  RunOutputs io;
  io.trace = trace ? out : nullptr;
  const RunReport report = runSearches(g, cfg, io);
  r.height = report.height;
  ResultOutputs results;
  results.out = out;
  results.solution = sol;
  results.lastName = "g.gr";
  writeResults(g, report, results);
  r.summary = readAll(out);
  r.solution = lines(readAll(sol));
  std::fclose(out);
  std::fclose(sol);
  return r;
}

inline Settings quick(int algo, int runs) {
  Settings cfg;
  cfg.methods.algo = static_cast<BuildMethod>(algo);
  cfg.budget.nb_runs = runs;
  cfg.budget.time_limit = 20;
  cfg.budget.seed = 7;
  cfg.separators.maxTimeSeparation = 2;
  return cfg;
}

// Checks that the written solution is a valid tree of g with the recorded height.
inline void expectValidSolution(const Graph& g, const RunResult& r) {
  ASSERT_EQ(static_cast<int>(r.solution.size()), 1 + g.n);
  EXPECT_EQ(std::stoi(r.solution[0]), r.height);
  std::vector<int> parent(g.n);
  for (int v = 0; v < g.n; v++) parent[v] = std::stoi(r.solution[1 + v]) - 1;
  int h = 0;
  EXPECT_EQ(validateParents(g, parent, h), "");
  EXPECT_EQ(h, r.height);
  EXPECT_NE(r.summary.find(" h=" + std::to_string(r.height) + " "), std::string::npos) << r.summary;
}

struct KnownDepth {
  const char* name;
  int n;
  EdgeList edges;
  int depth;
};

inline std::vector<KnownDepth> knownDepths() {
  return {
      {"path4", 4, pathEdges(4), 3},
      {"path7", 7, pathEdges(7), 3},
      {"star5", 6, starEdges(5), 2},
      {"star3", 4, starEdges(3), 2},
      {"clique5", 5, cliqueEdges(5), 5},
      {"clique12", 12, cliqueEdges(12), 12},
  };
}
