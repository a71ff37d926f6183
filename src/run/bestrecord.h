// The best tree found by the searches of a run, shared among their threads, and
// the recording of a search's trees into it.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace ranvik::detail {

struct Node;
struct Search;

class BestRecord {
 public:
  // A record of a graph of n vertices that holds no tree yet (height n + 1). With
  // progress set, every lower height is announced there with the processor time
  // of the process and the wall time since wallStart.
  explicit BestRecord(int n, std::FILE* progress = nullptr, int64_t wallStart = 0);
  // Called (under the record's lock) with every lower height kept: a caller's
  // progress report. It must be quick and must not offer to the record.
  void setListener(std::function<void(int height, int lowerBound)> listener) { listener_ = std::move(listener); }
  // The record's graph is the searched part of a larger one whose other part
  // has a tree of height floor, which is also a lower bound of its tree depth:
  // the heights and bounds announced (progress lines, the listener) are the
  // larger graph's, at least floor, and only those that lower it are announced.
  void setHeightFloor(int floor) { floor_ = floor; }
  // The greatest lower bound proven by any search so far, raised by them. With
  // progress set, each rise of the bound shown (at least floor) is announced
  // there too, with the same clocks as a lower height.
  void raiseBound(int lb);
  int bound() const { return bound_.load(std::memory_order_relaxed); }
  BestRecord(const BestRecord&) = delete;
  BestRecord& operator=(const BestRecord&) = delete;

  // Keeps the tree (parent[v]: the parent vertex + 1, 0 for a root; n entries)
  // when its height is lower than the record's, or equal and offered by a search
  // of lower index: among trees of the same height the record then does not
  // depend on which thread came first. True when the tree was kept.
  bool offer(int height, const std::vector<int>& parent, int evalMode, int source);

  struct Snapshot {
    int height;
    int evalMode;
    int source;
    std::vector<int> parent;
  };
  // A consistent copy, taken under the lock (searches may be offering meanwhile).
  Snapshot snapshot() const;

  // Read access once no search offers any longer.
  int height() const { return height_; }
  int evalMode() const { return evalMode_; }
  const std::vector<int>& parent() const { return parent_; }
  // The tree itself, moved out (no copy is made); the record holds none after it.
  std::vector<int> takeParent() { return std::move(parent_); }

 private:
  mutable std::mutex mutex_;
  int height_;
  int evalMode_ = -1;
  int source_ = INT_MAX;
  std::vector<int> parent_;
  std::FILE* progress_;
  int64_t wallStart_;
  std::function<void(int, int)> listener_;
  std::atomic<int> bound_{0};
  int floor_ = 0;
  int announced_ = INT_MAX;  // the last height announced
  int boundAnnounced_ = 0;   // the last bound announced
};

// Records the forest that root belongs to (all of theNodes) as the search's own
// best when its height, the greatest among root and forestRestHeight, is lower;
// an own best is offered to the shared record too (s.shared, when set).
void updateBestDecomposition(Search& s, Node* root);

// The parent links of theNodes in the format of the best record: parent[v] is the
// father's vertex + 1, 0 for a root (n entries).
void nodeParents(const Search& s, std::vector<int>& parent);

// s.bestTree has just been given a tree of the given height, lower than the own
// best: makes it the own best, found with evalMode, and offers it to the shared
// record too.
void recordOwnBest(Search& s, int height, int evalMode);

// A tree built by a construction method (parents in the format of bestTree):
// kept as the search's lowest built when it is.
void noteBuilt(Search& s, int height, const std::vector<int>& parent);

}  // namespace ranvik::detail
