// Subtree re-solve: exact forests for the small subtrees on the deepest branch of a tree.
#include "resolve.h"

#include <algorithm>

#include "settings.h"

namespace {

// Children lists, a top-down order, depths (1 for a root), heights and subtree
// sizes of the forest; returns its height.
int analyse(const std::vector<int>& parent, int n, ResolveState& st) {
  st.childStart.assign(static_cast<size_t>(n) + 1, 0);
  for (int v = 0; v < n; v++)
    if (parent[v] > 0) st.childStart[parent[v]]++;  // counts of parent p - 1 land at index p
  // The prefix sum turns counts into ranges: the children of v fill childList from childStart[v]
  // up to childStart[v + 1]. Parents {0, 1, 1} count as {0, 2, 0, 0} and sum to {0, 2, 2, 2}, so
  // vertex 0 owns slots 0 and 1.
  for (int v = 0; v < n; v++) st.childStart[v + 1] += st.childStart[v];
  st.childList.resize(static_cast<size_t>(n));
  // A copy of the starts serves as write cursors, so childStart itself stays intact.
  st.stack.assign(st.childStart.begin(), st.childStart.end() - 1);
  for (int v = 0; v < n; v++)
    if (parent[v] > 0) st.childList[st.stack[parent[v] - 1]++] = v;
  st.order.clear();
  st.depth.resize(static_cast<size_t>(n));
  for (int v = 0; v < n; v++)
    if (parent[v] == 0) {
      st.order.push_back(v);
      st.depth[v] = 1;
    }
  // The list grows while it is scanned, hence the index loop; each vertex lands after its parent.
  for (size_t i = 0; i < st.order.size(); i++) {
    const int v = st.order[i];
    for (int c = st.childStart[v]; c < st.childStart[v + 1]; c++) {
      const int u = st.childList[c];
      st.depth[u] = st.depth[v] + 1;
      st.order.push_back(u);
    }
  }
  st.height.assign(static_cast<size_t>(n), 1);
  st.size.assign(static_cast<size_t>(n), 1);
  int h = 0;
  // Backwards, the children come before their parent, so height and size of v are final when they
  // are added to f.
  for (size_t i = st.order.size(); i-- > 0;) {
    const int v = st.order[i];
    h = std::max(h, st.depth[v]);
    if (parent[v] > 0) {
      const int f = parent[v] - 1;
      st.height[f] = std::max(st.height[f], st.height[v] + 1);
      st.size[f] += st.size[v];
    }
  }
  return h;
}

}  // namespace

int resolveSubtrees(const Graph& g, ExactSolver& solver, ResolveState& st, std::vector<int>& parent, int maxSize,
                    int64_t subtreeTicks, int64_t deadline) {
  const int n = g.n;
  int h = analyse(parent, n, st);
  // Each replacement lowers one subtree; the count of passes is bounded all the same.
  for (int pass = 0; pass < 256; pass++) {
    int deepest = -1;
    for (int v = 0; v < n; v++)
      if (deepest < 0 || st.depth[v] > st.depth[deepest]) deepest = v;
    bool improved = false;
    // Sizes grow towards the root, so the first subtree above maxSize ends the climb. A
    // replacement ends it too, since the tables no longer match parent.
    for (int x = deepest; x >= 0 && st.size[x] <= maxSize && !improved; x = parent[x] - 1) {
      if (st.size[x] < 2) continue;
      const int64_t now = processorClock();
      if (now >= deadline || stopSignal != 0) return h;
      st.members.clear();
      st.stack.clear();
      st.stack.push_back(x);
      while (!st.stack.empty()) {
        const int v = st.stack.back();
        st.stack.pop_back();
        st.members.push_back(v);
        for (int c = st.childStart[v]; c < st.childStart[v + 1]; c++) st.stack.push_back(st.childList[c]);
      }
      solver.load(g, st.members.data(), static_cast<int>(st.members.size()));
      const ExactOutcome out = solver.solve(st.height[x], std::min(deadline, now + subtreeTicks));
      if (!out.found) continue;
      const int above = parent[x];
      const std::vector<int>& local = solver.parents();
      // local[i] belongs to members[i] and is a 0-based position, negative for a root. With
      // members {7, 4} and local {1, -1}, parent[7] becomes 5 and parent[4] becomes above, which
      // was read beforehand because this loop overwrites parent[x].
      for (size_t i = 0; i < st.members.size(); i++)
        parent[st.members[i]] = local[i] >= 0 ? st.members[local[i]] + 1 : above;
      improved = true;
    }
    if (!improved) break;
    h = analyse(parent, n, st);
  }
  return h;
}
