// Adjacency-list cells gathered while a graph is read.
#include "core/lists.h"

namespace ranvik::detail {

int newLNode(LNodePool& pool, int vertex, int next, int value) {
  pool.cells.push_back(LNode{vertex, value, next});
  return static_cast<int>(pool.cells.size()) - 1;
}

}  // namespace ranvik::detail
