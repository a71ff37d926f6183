// The library's public interface over the solver: graphs, options, solve, check.
#include "ranvik/ranvik.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/graph.h"
#include "core/tree.h"
#include "io/check.h"
#include "io/formats.h"
#include "io/lire.h"
#include "io/settings.h"
#include "run/runner.h"

namespace ranvik {

namespace {

// The adjacency sets of the exact engines take at most this many megabytes (as
// the program's default).
constexpr int kSetsMegabytes = 64;

}  // namespace

Graph Graph::fromEdges(int n, const std::vector<std::pair<int, int>>& edges) {
  std::vector<int64_t> ends;
  ends.reserve(2 * edges.size());
  for (const auto& [u, v] : edges) {
    ends.push_back(u);
    ends.push_back(v);
  }
  return fromEdgeArray(n, ends.data(), static_cast<int64_t>(edges.size()));
}

Graph Graph::fromEdgeArray(int n, const int64_t* ends, int64_t m) {
  if (n < 0) throw Error("the number of vertices must be at least 0, not " + std::to_string(n));
  if (m < 0) throw Error("the number of edges must be at least 0, not " + std::to_string(m));
  std::vector<int> pairs(static_cast<size_t>(2 * m));
  for (int64_t i = 0; i < 2 * m; i++) {
    if (ends[i] < 0 || ends[i] >= n)
      throw Error("edge " + std::to_string(i / 2) + ": vertex " + std::to_string(ends[i]) + " out of range 0.." +
                  std::to_string(n - 1));
    pairs[static_cast<size_t>(i)] = static_cast<int>(ends[i]);
  }
  try {
    return Graph(std::make_shared<const ::Graph>(graphFromEdges(n, pairs, true, kSetsMegabytes)));
  } catch (const InputError& e) {
    throw Error(e.what());
  }
}

Graph Graph::read(const std::string& path, const std::string& format) {
  GraphFormat f;
  if (!graphFormatFromName(format, f)) throw Error("unknown graph format '" + format + "' (auto, gr, dimacs, metis, mtx)");
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) throw Error("unable to open " + path + ": " + std::strerror(errno));
  try {
    ::Graph g = readGraph(in, path, f, true, kSetsMegabytes);
    std::fclose(in);
    return Graph(std::make_shared<const ::Graph>(std::move(g)));
  } catch (const InputError& e) {
    std::fclose(in);
    throw Error(e.what());
  }
}

int Graph::vertices() const { return g_->n; }
int64_t Graph::edges() const { return g_->m; }

std::vector<int> Graph::neighbours(int v) const {
  if (v < 0 || v >= g_->n) throw Error("vertex " + std::to_string(v) + " out of range");
  std::vector<int> r;
  for (const int* p = g_->neighbors[v]; *p != -1; p++)
    if (*p != v) r.push_back(*p);
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

void Options::validate() const {
  auto need = [](bool ok, const std::string& what) {
    if (!ok) throw Error("invalid option: " + what);
  };
  need(timeLimit >= 0, "timeLimit must be at least 0");
  need(runs >= -1 && runs <= INT32_MAX, "runs must be -1 (no budget) or 0 to 2147483647");
  need(threads >= 0 && threads <= kMaxThreads, "threads must be within 0.." + std::to_string(kMaxThreads));
  need(separatorRuns >= 1, "separatorRuns must be at least 1");
  need(flushes >= 1, "flushes must be at least 1");
  need(ratioMin >= 1 && ratioMax <= 99 && ratioMin <= ratioMax, "ratios must satisfy 1 <= ratioMin <= ratioMax <= 99");
  need(threshold >= 0, "threshold must be at least 0");
}

std::vector<int> Result::order() const {
  // A postorder of the forest: every vertex after its descendants.
  const int n = static_cast<int>(parents.size());
  std::vector<int> firstChild(static_cast<size_t>(n), -1), next(static_cast<size_t>(n), -1), out;
  out.reserve(static_cast<size_t>(n));
  std::vector<int> roots;
  for (int v = n - 1; v >= 0; v--) {
    const int p = parents[static_cast<size_t>(v)];
    if (p < 0) {
      roots.push_back(v);
    } else {
      next[static_cast<size_t>(v)] = firstChild[static_cast<size_t>(p)];
      firstChild[static_cast<size_t>(p)] = v;
    }
  }
  std::vector<int> stack;
  std::vector<int> child(static_cast<size_t>(n), -2);  // -2: not entered yet
  for (auto r = roots.rbegin(); r != roots.rend(); ++r) {
    stack.push_back(*r);
    while (!stack.empty()) {
      const int v = stack.back();
      int& c = child[static_cast<size_t>(v)];
      c = c == -2 ? firstChild[static_cast<size_t>(v)] : next[static_cast<size_t>(c)];
      if (c >= 0) {
        stack.push_back(c);
      } else {
        out.push_back(v);
        stack.pop_back();
      }
    }
  }
  return out;
}

std::string check(const Graph& g, const std::vector<int>& parents, int* height) {
  if (static_cast<int>(parents.size()) != g.vertices())
    return "the tree has " + std::to_string(parents.size()) + " vertices, the graph " + std::to_string(g.vertices());
  const CheckResult r = checkForest(g.internal(), parents);
  if (r.valid && height != nullptr) *height = r.height;
  return r.valid ? std::string() : r.violation;
}

const char* version() { return "0.9.0"; }

}  // namespace ranvik
