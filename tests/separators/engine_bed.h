// What a separator engine's context refers to, made fresh for a test: a graph,
// its settings, generator, clock, stop state and the tables the engines share.
#pragma once

#include <cstdint>

#include "fixtures.h"
#include "separators/tables.h"

using namespace ranvik::detail;

struct EngineBed {
  Graph g;
  Settings cfg;
  Rng rng;
  WorkClock clock;
  int stopFlag = 0;
  int bestHeight;     // n + 1: no tree recorded yet
  int64_t startTime;  // the processor clock when the bed was made
  bool overdue = false;  // the deadline of the set under way has passed
  SeparatorTables tables;

  EngineBed(int n, const EdgeList& edges, const Settings& settings)
      : g(makeGraph(n, edges, false)), cfg(settings), bestHeight(n + 1), startTime(processorClock()) {
    rng.seed(cfg.budget.seed);
    allocSeparatorTables(tables, g.n);
  }
  EngineBed(const EngineBed&) = delete;
  EngineBed& operator=(const EngineBed&) = delete;

  SeparatorEnv env() {
    auto due = [](void* bed) { return static_cast<EngineBed*>(bed)->overdue; };
    return SeparatorEnv{g,
                        cfg.separators,
                        cfg.flow,
                        rng,
                        clock,
                        StopTest(stopFlag, startTime, cfg.budget.time_limit, bestHeight, g.n, SetDeadline{due, this}),
                        tables,
                        0,
                        nullptr,
                        cfg.ablation.flowEarlyGiveUp};
  }
};
