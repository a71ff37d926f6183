// The mutable state of one search.
#include "run/search.h"

namespace ranvik::detail {

void RandomStreams::seed(uint64_t seed) {
  // Each stream's seed is the search's mixed with a constant of its own, so
  // that the streams are unrelated (seeds one apart would give one stream
  // shifted by a draw).
  Rng* const all[] = {&greedy, &separators, &nested, &anneal};
  uint64_t tag = 0;
  for (Rng* r : all) r->seed(splitmix64(seed ^ splitmix64(0x6a09e667f3bcc908ULL + ++tag)));
}

Search::Search(const Graph& graph, const Settings& settings) : cfg(settings), g(graph) {
  streams.seed(settings.budget.seed);
  separatorState.separationRuns = settings.separators.nbRunsSeparation;
  startTime = processorClock();
  clock.setCounting(settings.budget.countWork);
  exactWhole.setClock(&clock);
  exactPart.setClock(&clock);
  bottomUp.setClock(&clock);
  anneal.setClock(&clock);
}

namespace {

// Under a run budget nothing reads the time limit (a budget that ends the
// search must give the same tree under any limit): before any run has told the
// budget's length, the first tree's rules count from the default time limit's
// length in counted work.
constexpr int64_t kBudgetFirstTreeTicks = 30 * 1000000LL;

}  // namespace

int64_t Search::firstTreeTicks() const {
  return clock.counting() ? kBudgetFirstTreeTicks : limitMicros(cfg.budget.time_limit);
}

StopTest Search::stopTest(SetDeadline deadline) {
  return StopTest(stopSearch, startTime, cfg.budget.time_limit, bestHeight, g.n, deadline, clock.stopPointer());
}

GreedyContext Search::greedyContext(int64_t end) {
  return GreedyContext{g, cfg.limits.maxDepthGreedy, work, con, streams.greedy, clock, stopTest(),
                       nbCallsDecompose, nbCallsDecomposeComponents, trace, end};
}

DecomposeContext Search::separatorContext() {
  // The first tree's hurry counts from the search's start on its clock.
  FirstTreeHurry& hurry = separatorState.hurry;
  hurry.clock = &clock;
  hurry.start = clockStart();
  hurry.ticks = firstTreeTicks();
  hurry.n = g.n;
  return DecomposeContext{g,
                          cfg.separators,
                          cfg.flow,
                          cfg.methods.useFlow,
                          cfg.ablation.hurryFirstTree,
                          cfg.ablation.flowEarlyGiveUp,
                          forceChoicePercent,
                          vertexWeight,
                          streams.separators,
                          clock,
                          stopTest(hurry.deadline()),
                          work,
                          sepTables,
                          ss,
                          flow,
                          separatorState,
                          nbCallsDecompose,
                          nbCallsDecomposeComponents,
                          trace};
}

DissectionContext Search::dissectionContext() {
  return DissectionContext{g, work, nested, streams.nested, clock, vertexWeight, childMicros};
}

void allocAndInitializeDecomposition(Search& s) {
  allocSeparatorMethod(s.sepTables, s.ss, s.g.n);
  allocWorkspace(s.work, s.g);
  s.bestTree.assign(static_cast<size_t>(s.g.n), 0);
  s.bestHeight = s.g.n + 1;
  s.bestEvalMode = -1;
}

Search::~Search() { freeSubtreeSets(imp.subtreeSets.data(), static_cast<int>(imp.subtreeSets.size())); }

}  // namespace ranvik::detail
