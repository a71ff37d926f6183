// Depth-first-search forests: an elimination tree of any graph in linear time.
#include "construct/dfsforest.h"

#include <algorithm>

namespace ranvik::detail {

/*
 * A depth-first search leaves no edge between two vertices of which neither is
 * an ancestor of the other: when the edge u-v is looked at from u, v is either
 * not reached yet (it becomes a child of u) or already on the path to u, or done
 * earlier, in which case it would have reached u itself. So the forest of the
 * search is an elimination tree.
 *
 * The walk needs no stack of its own: the path from the root is the chain of
 * parent links being written, and cursor[v] says where to resume v's neighbour
 * list when the walk comes back to v. Every neighbour entry is looked at once,
 * so the time is linear in the size of the graph whatever its depth.
 */
int dfsForest(const Graph& g, int* parent, DfsForestWork& work) {
  const int n = g.n;
  work.depth.assign(static_cast<size_t>(n), 0);
  work.cursor.assign(static_cast<size_t>(n), 0);
  int* depth = work.depth.data();
  int* cursor = work.cursor.data();
  int height = 0;
  for (int root = 0; root < n; root++) {
    if (depth[root] != 0) continue;
    parent[root] = 0;
    depth[root] = 1;
    height = std::max(height, 1);
    int v = root;
    while (v >= 0) {
      const int* nb = g.neighbors[v];
      const int deg = g.degree[v];
      int next = -1;
      while (cursor[v] < deg) {
        const int u = nb[cursor[v]++];
        if (depth[u] == 0) {
          next = u;
          break;
        }
      }
      if (next >= 0) {
        parent[next] = v + 1;
        depth[next] = depth[v] + 1;
        height = std::max(height, depth[next]);
        v = next;
      } else {
        v = parent[v] - 1;
      }
    }
  }
  return height;
}

}  // namespace ranvik::detail
