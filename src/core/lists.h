// Adjacency-list cells gathered while a graph is read.
#pragma once

#include <vector>

namespace ranvik::detail {

// One cell of a per-vertex singly linked list. Cells live in a pool and link by
// index (-1 ends a list), so the lists cost one allocation and are released at once.
struct LNode {
  int vertex;
  int value;  // always 1; kept for the record's layout
  int next;
};

struct LNodePool {
  std::vector<LNode> cells;
};

// A new cell holding vertex and value, linked in front of next; returns its index.
int newLNode(LNodePool& pool, int vertex, int next, int value);

}  // namespace ranvik::detail
