// Treewidth lower bounds by contraction (minor-min-width): a vertex of least degree at a time is contracted.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buckets.h"
#include "core/graph.h"
#include "core/workclock.h"

namespace ranvik::detail {

// Every minor H of a graph G has treewidth at most G's, and H's least degree is
// at most H's treewidth; the tree depth is at least the treewidth plus one. The
// contraction walks through minors: each step takes a vertex v of least degree
// (the greatest such degree met is the bound) and contracts it into a
// neighbour chosen by the rule, which keeps the degrees of the minors high; a
// vertex without neighbours is deleted. The minors met on the way are kept
// deep as well: the caller can take one (minor()) at any size.
class Contraction {
 public:
  enum Rule {
    LeastDegree,   // the neighbour of least degree, ties to fewest common neighbours
    FewestCommon,  // the neighbour with fewest common neighbours, ties to least degree
    MostCommon,    // the neighbour with most common neighbours, ties to least degree
  };

  // The bytes the tables of g's contraction take, about.
  static int64_t bytesFor(const Graph& g);

  // Starts on g (repeated entries and self-loops of its lists are left out);
  // its tables are taken here, once.
  void start(const Graph& g, Rule rule);
  // Contracts until at most `left` vertices remain; false when the clock
  // reached deadline or the stop flag rose first (a later call goes on). Its
  // work is charged to clock (none: the processor clock, nothing charged).
  bool contractTo(int left, WorkClock* clock, int64_t deadline);

  int left() const { return left_; }
  // The greatest least degree met so far: a lower bound of the treewidth.
  int widthBound() const { return width_; }
  // The tree-depth bound it gives: widthBound() + 1, 0 before a first step on
  // a graph without vertices.
  int depthBound() const { return n_ == 0 ? 0 : width_ + 1; }
  // The current minor, its vertices numbered in the order of g's.
  Graph minor() const;
  // Gives back the tables (the bound stays readable).
  void release();

 private:
  void step();
  int chooseInto(int v);
  int commonWith(int u, int v) const;
  void requeue(int v, int degree);
  void compact(int v);
  // The edge table: open addressing over the keys of the edges present.
  static uint64_t keyOf(int a, int b);
  size_t slotOf(uint64_t key) const;
  bool hasEdge(int a, int b) const;
  void addEdge(int a, int b);
  void removeEdge(int a, int b);
  void rebuildEdges();

  Rule rule_ = LeastDegree;
  int n_ = 0, left_ = 0, width_ = 0;
  std::vector<std::vector<int>> adj_;  // neighbours, and deleted vertices until compacted
  std::vector<int> deg_;
  std::vector<char> gone_;
  BucketQueue queue_;
  std::vector<uint64_t> edges_;
  size_t edgeMask_ = 0, edgesUsed_ = 0;
  int shift_ = 0;
  // Work done (entries and slots touched) and the part of it charged.
  int64_t ops_ = 0, chargedOps_ = 0;
};

// 1 + the greatest least degree met while contracting all of g by rule; 0 for
// the empty graph.
int contractionBound(const Graph& g, Contraction::Rule rule);

}  // namespace ranvik::detail
