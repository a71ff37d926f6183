// The tables the separator engines share: the preparation of a subset S.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "separators/flush_bench.h"

using namespace ranvik::detail;

namespace {

TEST(InitializeNbNeighbors, MovesNeighboursInSToTheFrontInOrder) {
  // Vertex 0's array is 4, 3, 2, 1 (reverse of the input order).
  Bench b(5, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, settings(1, 1));
  EXPECT_EQ(b.nbr(0), (std::vector<int>{4, 3, 2, 1})) << "all in S: unchanged";
  EXPECT_EQ(b.tables.nbNeighborsInS[0], 4);
  EXPECT_EQ(b.tables.nbEdgesInS, 4);

  EXPECT_EQ(b.useSubset({0, 1, 3}), 2);
  std::vector<int> a = b.nbr(0);
  EXPECT_EQ(std::vector<int>(a.begin(), a.begin() + 2), (std::vector<int>{3, 1}));
  EXPECT_EQ(std::multiset<int>(a.begin(), a.end()), (std::multiset<int>{1, 2, 3, 4}));
  EXPECT_EQ(b.tables.nbNeighborsInS[0], 2);
  EXPECT_EQ(b.tables.nbNeighborsInS[1], 1);

  b.useSubset({1, 2});
  EXPECT_EQ(b.tables.nbNeighborsInS[1], 0) << "no neighbour in S";
}

TEST(InitializeNbNeighbors, CountsEntriesWithRepeats) {
  Bench clique(6, cliqueEdges(6), settings(1, 1));
  EXPECT_EQ(clique.tables.nbEdgesInS, 15);
  // A repeated pair counts twice, a loop gives its vertex two entries.
  Bench b(3, {{0, 1}, {1, 0}, {2, 2}}, settings(1, 1));
  EXPECT_EQ(b.tables.nbNeighborsInS[0], 2);
  EXPECT_EQ(b.tables.nbNeighborsInS[2], 2);
  EXPECT_EQ(b.tables.nbEdgesInS, 3);
}

}  // namespace
