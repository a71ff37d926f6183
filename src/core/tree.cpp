// Elimination-tree nodes: linking, heights and depths, chains, walks and subtree sets.
#include "core/tree.h"

#include "core/utils.h"

namespace ranvik::detail {

void newNode(Node& node, int vertex) {
  node = Node{};
  node.vertex = vertex;
}

void resetNode(Node* node) {
  node->fbs = node->lastChild = node->next = node->father = nullptr;
  node->height = 1;
  node->nbHighestChildren = 0;
}

void addChild(Node* child, Node* father) {
  child->next = nullptr;
  child->father = father;
  if (father->fbs == nullptr) {
    father->fbs = father->lastChild = child;
  } else {
    father->lastChild->next = child;
    father->lastChild = child;
  }
  int h = child->height;
  if (father->height <= h) {
    father->height = h + 1;
    father->nbHighestChildren = 1;
  } else if (father->height == h + 1) {
    father->nbHighestChildren++;
  }
}

void justRemoveChild(Node* child) {
  Node** link = &child->father->fbs;
  while (*link != child) {
    RV_ASSERT(*link != nullptr);
    link = &(*link)->next;
  }
  *link = child->next;
}

void initializeHeight(Node* node) {
  int h = 1, cnt = 0;
  for (Node* c = node->fbs; c != nullptr; c = c->next) {
    if (c->height + 1 > h) {
      h = c->height + 1;
      cnt = 1;
    } else if (c->height + 1 == h) {
      cnt++;
    }
  }
  node->height = h;
  node->nbHighestChildren = cnt;
}

void updateIncHeightOnBranch(Node* node, int h) {
  for (Node* x = node; x != nullptr; x = x->father) {
    if (x->height <= h) {
      x->height = h + 1;
      x->nbHighestChildren = 1;
      h = h + 1;
    } else {
      if (x->height == h + 1) x->nbHighestChildren++;
      return;
    }
  }
}

// Walks the subtree of root in depth-first order without a stack, through the
// father and sibling links: enter is called on the way down, leave on the way up.
template <class Enter, class Leave>
static void walkSubtree(Node* root, Enter enter, Leave leave) {
  Node* x = root;
  enter(x);
  for (;;) {
    if (x->fbs != nullptr) {
      x = x->fbs;
      enter(x);
      continue;
    }
    for (;;) {
      leave(x);
      if (x == root) return;
      if (x->next != nullptr) {
        x = x->next;
        enter(x);
        break;
      }
      x = x->father;
    }
  }
}

void updateDepthsAndHeights(Node* node, int d) {
  node->depth = d;
  // Heights start at 1 on the way down; on the way up each finished node raises
  // its father's height, so no child list is read twice.
  walkSubtree(
      node,
      [node](Node* x) {
        if (x != node) x->depth = x->father->depth + 1;
        x->height = 1;
      },
      [node](Node* x) {
        if (x != node && x->father->height <= x->height) x->father->height = x->height + 1;
      });
}

Node* makeSingleBranch(Node* theNodes, int* list, int count, const int* keys, Node*& bottomNode) {
  if (keys != nullptr && count > 0) QSort1(list, keys, 0, count - 1);
  if (count == 0) return nullptr;
  Node* below = &theNodes[list[0]];
  resetNode(below);
  bottomNode = below;
  for (int i = 1; i < count; i++) {
    Node* x = &theNodes[list[i]];
    resetNode(x);
    x->fbs = x->lastChild = below;
    below->father = x;
    below->next = nullptr;
    x->height = below->height + 1;
    x->nbHighestChildren = 1;
    below = x;
  }
  return below;
}

Node* leftmostDeepestNode(Node* node) {
  for (;;) {
    if (node->fbs == nullptr) return node;
    Node* c = node->fbs;
    while (c != nullptr && c->height + 1 != node->height) c = c->next;
    if (c == nullptr) return node;
    node = c;
  }
}

Node* criticalAncestor(Node* node, const int* marks, int stamp) {
  Node* x = node;
  while (marks[x->father->vertex] != stamp) x = x->father;
  return x;
}

void exploreAndBuildSetOfNodes(Node* node, Set set) {
  walkSubtree(node, [set](Node* x) { setInsert(set, x->vertex); }, [](Node*) {});
}

void freeSubtreeSets(Set* sets, int count) {
  for (int i = 0; i < count; i++) {
    freeSet(sets[i]);
    sets[i] = nullptr;
  }
}

int forestDepths(const std::vector<int>& parent, int offset, std::vector<int>& depth, std::vector<int>& stack) {
  const int n = static_cast<int>(parent.size());
  depth.assign(static_cast<size_t>(n), 0);
  stack.resize(static_cast<size_t>(n));
  int height = 0;
  for (int v = 0; v < n; v++) {
    int top = 0, x = v;
    while (x >= 0 && depth[x] == 0) {
      stack[top++] = x;
      x = parent[x] - offset;
    }
    int d = x >= 0 ? depth[x] : 0;
    while (top > 0) depth[stack[--top]] = ++d;
    height = height > depth[v] ? height : depth[v];
  }
  return height;
}

void forestChildren(const std::vector<int>& parent, int offset, std::vector<int>& start, std::vector<int>& list) {
  const int n = static_cast<int>(parent.size());
  // start[p] counts p's children, then (summed) ends p's row; filled from the
  // back, each row comes out ascending and start[p] ends at the row's beginning.
  start.assign(static_cast<size_t>(n) + 1, 0);
  for (int v = 0; v < n; v++)
    if (parent[v] - offset >= 0) start[parent[v] - offset]++;
  for (int v = 1; v <= n; v++) start[v] += start[v - 1];
  list.resize(static_cast<size_t>(start[n]));
  for (int v = n - 1; v >= 0; v--)
    if (parent[v] - offset >= 0) list[--start[parent[v] - offset]] = v;
}

}  // namespace ranvik::detail
