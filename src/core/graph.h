// The graph record (neighbour arrays, degrees, adjacency sets) and the adjacency test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/lists.h"
#include "core/sets.h"

namespace ranvik::detail {

// A read-only table that the copies of a graph share: copying it copies a
// reference, and the values live as long as one copy does.
template <class T>
class SharedTable {
 public:
  SharedTable() = default;
  explicit SharedTable(std::vector<T> values)
      : store_(std::make_shared<const std::vector<T>>(std::move(values))), data_(store_->data()), size_(store_->size()) {}
  const T& operator[](size_t i) const { return data_[i]; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  friend bool operator==(const SharedTable& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::shared_ptr<const std::vector<T>> store_;
  const T* data_ = nullptr;
  size_t size_ = 0;
};

// The neighbour arrays of the vertices, laid end to end in one store of the
// graph's own: vertex v's array starts at offset start[v]. The offsets are the
// same in every copy of a graph and shared among them.
class NeighborTable {
 public:
  NeighborTable() = default;
  NeighborTable(int* store, SharedTable<size_t> start) : store_(store), start_(std::move(start)) {}
  int* operator[](size_t v) const { return store_ + start_[v]; }
  size_t size() const { return start_.size(); }
  bool empty() const { return start_.empty(); }
  const SharedTable<size_t>& offsets() const { return start_; }

 private:
  int* store_ = nullptr;
  SharedTable<size_t> start_;
};

struct Graph {
  int n = 0;
  int m = 0;                      // edge count stated in the header
  NeighborTable neighbors;        // per vertex: degree entries then -1
  SharedTable<int> degree;        // neighbour entries per vertex (repeats counted)
  SharedTable<Set> adjSets;       // per vertex adjacency set, or all null
  std::vector<int> nbrStore;      // storage behind neighbors
  std::vector<uint32_t> setStore; // storage behind adjSets

  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  Graph(Graph&&) = default;
  Graph& operator=(Graph&&) = default;
};

// Megabytes that n adjacency sets of n bits take.
int64_t adjacencySetsMegabytes(int n);

// Builds the record from the per-vertex lists (heads[v] is the first cell index of
// v's list, -1 for none) and counts. With withSets, adjacency sets are built when
// they take at most maxMemory megabytes.
Graph newGraph(int n, int m, const std::vector<int>& heads, const LNodePool& pool,
               const std::vector<int>& count, bool withSets, int maxMemory);

// The graph of another search of the same run: its own copy of the neighbour
// arrays, which the separator search reorders, and g's degrees and adjacency
// sets shared read-only (it must not outlive g, which holds the sets).
Graph searchCopy(const Graph& g);

// 1 if u is a neighbour of v, else 0.
int areNeighbours(int u, int v, const Graph& g);

}  // namespace ranvik::detail
