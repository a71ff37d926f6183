// Small graph builders and a tree validator shared by the tests.
#pragma once

#include <random>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/graph.h"
#include "run/search.h"
#include "core/tree.h"

using EdgeList = std::vector<std::pair<int, int>>;  // 0-based vertex pairs

// Graph text in the input format for n vertices and the given 0-based edges.
std::string graphText(int n, const EdgeList& edges);
// The graph itself, with adjacency sets unless withSets is false.
ranvik::detail::Graph makeGraph(int n, const EdgeList& edges, bool withSets = true);

EdgeList pathEdges(int n);
EdgeList cycleEdges(int n);
EdgeList cliqueEdges(int n);
EdgeList starEdges(int leaves);           // centre 0
EdgeList gridEdges(int rows, int cols);   // vertex r * cols + c
EdgeList completeBipartiteEdges(int a, int b);
EdgeList randomEdges(int n, int m, unsigned seed);
// Each pair of the n vertices an edge with probability p.
EdgeList randomDensityEdges(int n, double p, std::mt19937& gen);

// Tree depth of a graph of at most 24 vertices by dynamic programming over the
// vertex subsets: a connected set takes the best root, a disconnected one its
// deepest component.
int bruteForceDepth(int n, const EdgeList& edges);

// One graph of every isomorphism class on n vertices (at most 9), each as its
// edge list: built vertex by vertex from the classes on n - 1 vertices, kept
// when its canonical form (the least code over the orderings that keep a
// colour refinement of the vertices) is new.
std::vector<EdgeList> graphsUpToIsomorphism(int n);

// The edges of a graph record, each once (u < v).
EdgeList edgesOf(const ranvik::detail::Graph& g);
// The tree depth of g by the root-first exact search with no deadline (graphs
// too large for the brute force), or -1 when the search could not complete.
int rootFirstDepth(const ranvik::detail::Graph& g);

// Runs the search s to its end without its trace lines.
void runSearchQuietly(ranvik::detail::Search& s);

// Checks a parent table (0-based parents, -1 for a root) against the graph: a
// forest covering every vertex once, every edge ancestor-descendant. Returns ""
// when valid (and sets height), else a description of the first violation.
std::string validateParents(const ranvik::detail::Graph& g, const std::vector<int>& parent, int& height);
// The parent table of theNodes' current links.
std::vector<int> parentsOf(const std::vector<ranvik::detail::Node>& nodes);

// Runs f while another thread keeps a core busy (a loaded machine).
void whileBusy(const std::function<void()>& f);
