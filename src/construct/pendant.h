// Pendant trees: a graph reduced to its 2-core, each pendant forest stood in for by a clique as high as it.
#pragma once

#include <vector>

#include "core/graph.h"

namespace ranvik::detail {

/* The pendant trees of a graph are what repeatedly taking off the vertices of
   degree at most 1 removes; what stays is its 2-core. Each pendant tree meets
   the core in at most one vertex, its attachment a, so an elimination forest of
   the tree hung below a is valid whatever the core's tree. The reduced graph is
   the core with, for every core vertex a, a clique of w(a) new vertices joined
   to a, w(a) being the height of the forest hung below a: a clique and a are on
   one branch of any elimination tree, so a tree of the reduced graph of height
   h gives the core a tree in which every a has at most h - w(a) vertices down to
   it, and with the pendant forests hung below, a tree of the graph of height at
   most h. The components that are trees stand apart, as one clique as high as
   the highest of their forests. The search thus meets the pendant trees' heights without their
   vertices, which on graphs made mostly of them (social networks, whose
   periphery is trees) mislead the separator searches' balance and take their
   time. */
struct PendantReduction {
  // Whether the search should run on the reduced graph (see reducePendantTrees);
  // when not, the fields below may be left unfilled.
  bool used = false;
  int n = 0;          // vertices of the graph
  int coreCount = 0;  // vertices of its 2-core
  int reducedN = 0;   // vertices of the reduced graph: the core, then the cliques
  // The reduced graph's vertex of each vertex of the graph, -1 for a pendant one.
  std::vector<int> reducedOf;
  // The graph's vertex of each core vertex of the reduced graph.
  std::vector<int> original;
  // Each pendant vertex's parent in its forest (a vertex of the graph, the
  // attachment for a forest's root), -1 for a root of a tree without
  // attachment; unused for core vertices.
  std::vector<int> pendantParent;
  // The reduced graph's edges, each once (the core's simple edges, then the cliques').
  std::vector<std::pair<int, int>> edges;
  // Each reduced vertex's weight, at least 1: a core vertex with its clique
  // weighs 1 + the vertices of the forest below it (each clique vertex 1), the
  // clique of the tree components all their vertices; the weights add up to n.
  std::vector<int> weight;
};

// The 2-core of g and the elimination forests of its pendant trees (centroid
// decompositions, at most log2 of a tree's size + 1 high). Linear time but for
// the decompositions (n log n), no recursion. used tells whether a search on the
// reduced graph is worth it: its vertices are at most maxPercent % of the
// graph's, and more than minReduced (the reduced graph of a small graph would
// meet the whole-graph exact search, whose bounds hold for the reduced graph,
// not for the graph, whose pendant forests may be lower than their cliques).
// The forests are only built when that can still hold.
PendantReduction reducePendantTrees(const Graph& g, int minReduced, int maxPercent);

// The reduced graph, with adjacency sets when withSets and they fit maxMemory megabytes.
Graph pendantReducedGraph(const PendantReduction& r, bool withSets, int maxMemory);

// The tree of the graph made from a tree of the reduced graph (parents 1-based,
// 0 for a root, as the search records them): the core keeps the order of its
// vertices in that tree, the cliques are taken out, the pendant forests hung
// below their attachments. Fills parent (1-based, 0 for a root) and returns the
// height, at most the reduced tree's.
int liftPendantTree(const PendantReduction& r, const std::vector<int>& reducedParent, std::vector<int>& parent);

}  // namespace ranvik::detail
