// The nested dissection construction method.
#include "construct/dissection.h"

#include <algorithm>
#include <cmath>

namespace ranvik::detail {

namespace {

// The work of an ordering per vertex and edge times log2 n, charged to the
// search's clock (rate measured on the shared graphs of at least 30,000 vertices).
constexpr double kOrderNanos = 12.0;
// The seeds of the orderings after the first: 2 .. kSeedRange + 1.
constexpr int kSeedRange = 1 << 30;

}  // namespace

bool dissectionAvailable() { return nestedAvailable(); }

Node* dissectionRun(DissectionContext& s, int call, std::vector<int>& parent) {
  const Graph& g = s.g;
  const int n = g.n;
  NestedOptions opt;
  opt.stop = s.clock.stopPointer();
  opt.seed = 0;
  opt.weight = s.vertexWeight;
  std::vector<int> hubs, rest;
  if (call > 0) {
    // Seeds 0 and 1 give the same ordering: the later calls draw theirs from 2 up.
    opt.seed = 2 + s.rng.draw() % kSeedRange;
    opt.nseps = 1 + call % 3;
    static constexpr int kUfactors[3] = {200, 150, 100};
    opt.ufactor = kUfactors[(call / 3) % 3];
    // The hubs (see hubVertices) on top of the tree as a chain, the rest ordered without them.
    if (call % 2 == 1) {
      hubs = hubVertices(g);
      std::vector<char> isHub(static_cast<size_t>(n), 0);
      for (int v : hubs) isHub[v] = 1;
      for (int v = 0; v < n; v++)
        if (isHub[v] == 0) rest.push_back(v);
    }
  }
  std::vector<int> order;
  const NestedResult r = nestedOrder(s.nested, g, hubs.empty() ? nullptr : &rest, opt, order);
  s.childMicros += r.childMicros;
  const double work = (static_cast<double>(n) + 2.0 * static_cast<double>(g.m)) * std::log2(std::max(2, n));
  s.clock.charge(static_cast<int64_t>(kOrderNanos * work));
  if (r.status != NestedStatus::ok) return nullptr;
  // The hubs are eliminated last, by falling degree: the highest on top.
  std::sort(hubs.begin(), hubs.end(), [&](int a, int b) { return g.degree[a] < g.degree[b] || (g.degree[a] == g.degree[b] && a < b); });
  order.insert(order.end(), hubs.begin(), hubs.end());
  std::fill(parent.begin(), parent.end(), 0);
  eliminationTree(s.nested, g, order, parent);
  return linkForest(s.work, parent);
}

}  // namespace ranvik::detail
