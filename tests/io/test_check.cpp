// The solution checker: valid solutions accepted, each kind of violation named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "io/check.h"
#include "fixtures.h"

using namespace ranvik::detail;

namespace {

// Runs the solution checker on solution texts and on parent arrays, and compares its verdict,
// height and message with what is expected. A table of small graphs feeds one parameterized test,
// where each entry pairs an edge list with a solution text and the outcome wanted. The other tests
// skip the text and hand over a 0-based parent array in which -1 marks a root: one very deep
// chain, a few broken arrays with their full messages, and random forests judged against a second
// validator. Edge lists count vertices from 0, while solution texts and the messages about them
// count from 1.
struct Case {
  const char* name;
  int n;
  EdgeList edges;
  // The claimed height, then the parent of vertex 1, 2, ... one per line, with 0 for a root.
  // "3\n2\n0\n2\n3\n" claims height 3 and makes 2 the root, 1 and 3 its children and 4 a child of
  // 3, so the longest branch 2, 3, 4 has three vertices.
  const char* solution;
  bool valid;
  const char* expect;  // valid: the height as text; invalid: a part of the message
};

// path4:  1 - 2 - 3 - 4            (0-based vertices 0..3 in the edge lists)
// star3:  centre 1, leaves 2 3 4
const std::vector<Case>& cases() {
  // An invalid entry breaks one rule and names it as the checker should. In "first bad edge in
  // vertex order" all of 2..5 hang below 1, so both 4-5 and 2-3 join siblings; 4-5 is listed
  // first, yet 2-3 must be reported.
  static const std::vector<Case> table = {
      // Valid solutions.
      {"chain", 4, pathEdges(4), "4\n0\n1\n2\n3\n", true, "4"},
      {"balanced path", 4, pathEdges(4), "3\n2\n0\n2\n3\n", true, "3"},
      {"star at its centre", 4, starEdges(3), "2\n0\n1\n1\n1\n", true, "2"},
      {"forest of two paths", 4, {{0, 1}, {2, 3}}, "2\n0\n1\n0\n3\n", true, "2"},
      {"isolated vertices", 3, {}, "1\n0\n0\n0\n", true, "1"},
      {"one vertex", 1, {}, "1\n0\n", true, "1"},
      {"empty graph", 0, {}, "0\n", true, "0"},
      {"self-loops and repeated edges", 3, {{0, 0}, {0, 1}, {1, 0}, {1, 2}, {2, 2}}, "3\n0\n1\n2\n", true, "3"},
      {"blank lines and spaces at the end", 2, pathEdges(2), " 2 \n0\n1\t\n\n\n", true, "2"},
      {"carriage returns", 2, pathEdges(2), "2\r\n0\r\n1\r\n", true, "2"},
      {"no newline at the end", 2, pathEdges(2), "2\n0\n1", true, "2"},
      {"explicit plus sign", 2, pathEdges(2), "+2\n0\n+1\n", true, "2"},
      // Line count.
      {"empty file", 2, pathEdges(2), "", false, "too few lines: expected 3 (the height, then one parent per vertex), found 0"},
      {"too few lines", 4, pathEdges(4), "4\n0\n1\n2\n", false, "too few lines: expected 5"},
      {"too many lines", 2, pathEdges(2), "2\n0\n1\n1\n", false, "too many lines: expected 3"},
      // Tokens.
      {"height not an integer", 2, pathEdges(2), "two\n0\n1\n", false, "line 1: 'two' is not an integer (the height)"},
      {"parent not an integer", 3, pathEdges(3), "3\n0\n1x\n2\n", false, "line 3: '1x' is not an integer (the parent of vertex 2)"},
      {"two numbers on a line", 3, pathEdges(3), "3\n0\n1 2\n2\n", false, "line 3: '1 2' is not an integer"},
      {"bare sign", 2, pathEdges(2), "2\n-\n1\n", false, "line 2: '-' is not an integer"},
      {"blank line before a value", 3, pathEdges(3), "3\n0\n\n2\n", false, "line 3: empty line, expected the parent of vertex 2"},
      // Parent range.
      {"parent above n", 3, pathEdges(3), "3\n0\n4\n2\n", false, "line 3: parent 4 of vertex 2 out of range 0..3"},
      {"negative parent", 3, pathEdges(3), "3\n0\n-1\n2\n", false, "line 3: parent -1 of vertex 2 out of range 0..3"},
      {"huge parent", 3, pathEdges(3), "3\n0\n99999999999999999999999\n2\n", false, "of vertex 2 out of range 0..3"},
      // Cycles.
      {"own parent", 3, pathEdges(3), "3\n0\n2\n2\n", false, "cycle in the parent links: 2 -> 2"},
      {"two-cycle below nothing", 3, pathEdges(3), "3\n0\n3\n2\n", false, "cycle in the parent links: 2 -> 3 -> 2"},
      {"no root at all", 3, pathEdges(3), "3\n3\n1\n2\n", false, "cycle in the parent links: 1 -> 3 -> 2 -> 1"},
      {"tail into a cycle", 4, pathEdges(4), "4\n0\n3\n4\n3\n", false, "cycle in the parent links: 3 -> 4 -> 3"},
      {"long cycle is shortened", 12, cycleEdges(12),
       "12\n12\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", false,
       "cycle in the parent links: 1 -> 12 -> 11 -> 10 -> 9 -> 8 -> 7 -> 6 -> 5 -> ... (12 vertices)"},
      // Edges.
      {"siblings joined by an edge", 3, {{0, 1}, {0, 2}, {1, 2}}, "2\n0\n1\n1\n", false,
       "edge 2-3: neither end is an ancestor of the other"},
      {"edge across two trees", 4, {{0, 1}, {2, 3}, {3, 0}}, "2\n0\n1\n0\n3\n", false, "edge 1-4:"},
      {"first bad edge in vertex order", 5, {{3, 4}, {1, 2}, {0, 1}, {0, 2}, {0, 3}, {0, 4}},
       "2\n0\n1\n1\n1\n1\n", false, "edge 2-3:"},
      {"edge to a cousin deep down", 6, {{0, 1}, {1, 2}, {0, 3}, {3, 4}, {2, 4}}, "3\n0\n1\n2\n1\n4\n0\n", false,
       "edge 3-5:"},
      // Height.
      {"claimed height too low", 4, pathEdges(4), "3\n0\n1\n2\n3\n", false,
       "claimed height 3 differs from the tree's height 4"},
      {"claimed height too high", 4, pathEdges(4), "5\n2\n0\n2\n3\n", false,
       "claimed height 5 differs from the tree's height 3"},
      {"n + 1 claimed for the empty graph", 0, {}, "1\n", false, "claimed height 1 differs from the tree's height 0"},
  };
  return table;
}

// googletest finds this through the namespace of Case, so it must stay beside the struct; a
// failing case is then shown by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckSolution : public ::testing::TestWithParam<Case> {};

TEST_P(CheckSolution, VerdictAndWords) {
  const Case& c = GetParam();
  Graph g = makeGraph(c.n, c.edges, false);
  CheckResult r = checkSolutionText(g, c.solution);
  if (c.valid) {
    EXPECT_TRUE(r.valid) << r.violation;
    // The table holds one text for both outcomes, so the height is compared as a string.
    EXPECT_EQ(std::to_string(r.height), c.expect);
    EXPECT_EQ(r.violation, "");
  } else {
    EXPECT_FALSE(r.valid);
    // A part of the message is enough, which lets an entry such as "edge 1-4:" leave out the rest
    // of the wording.
    EXPECT_NE(r.violation.find(c.expect), std::string::npos) << "message: " << r.violation;
  }
}

// googletest accepts only letters, digits and underscores in these names and wants them distinct,
// so two table names must not differ in punctuation alone. "n + 1 claimed" becomes
// "n___1_claimed".
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string s;
  // The cast matters because isalnum is undefined for negative char values.
  for (const char* p = info.param.name; *p; p++) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckSolution, ::testing::ValuesIn(cases()), caseName);

// A chain as deep as the graph is large: the walk must not recurse.
TEST(CheckForest, DeepChain) {
  const int n = 300000;
  Graph g = makeGraph(n, pathEdges(n), false);
  std::vector<int> parent(n);
  // Vertex 0 gets -1 and is the root; the height counts vertices, so it is n and not n - 1.
  for (int v = 0; v < n; v++) parent[v] = v - 1;
  CheckResult r = checkForest(g, parent);
  EXPECT_TRUE(r.valid) << r.violation;
  EXPECT_EQ(r.height, n);
}

// Callers with 0-based parents get 0-based vertex numbers in every message.
TEST(CheckForest, NumbersFromZeroWhenAsked) {
  const Graph g = makeGraph(4, pathEdges(4), false);
  const struct {
    // All four are judged on the path 0-1-2-3. As -1 means no parent, the range starts there and
    // -2 is the first value below it. In the last array 2 is a second root, so edge 1-2 runs
    // between two trees.
    std::vector<int> parent;
    const char* message;
  } cases[] = {
      {{-1, 0, 4, 2}, "parent 4 of vertex 2 out of range -1..3"},
      {{-1, 0, -2, 2}, "parent -2 of vertex 2 out of range -1..3"},
      {{-1, 2, 1, 2}, "cycle in the parent links: 1 -> 2 -> 1"},
      {{-1, 0, -1, 2}, "edge 1-2: neither end is an ancestor of the other"},
  };
  for (const auto& c : cases) {
    const CheckResult r = checkForest(g, c.parent, 0);
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.violation, c.message);
  }
}

// Random forests, with edges to ancestors and a few random extra edges, judged
// the same way as the shared walk-up validator.
TEST(CheckForest, AgreesWithWalkUpValidator) {
  std::mt19937 gen(7);
  for (int trial = 0; trial < 300; trial++) {
    const int n = 1 + static_cast<int>(gen() % 40);
    std::vector<int> order(n);
    for (int i = 0; i < n; i++) order[i] = i;
    std::shuffle(order.begin(), order.end(), gen);
    std::vector<int> parent(n, -1);
    // Each vertex takes its parent from those before it in the shuffled order, so no cycle can
    // arise. About one in five stays a root, and starting at 1 keeps gen() % i from dividing by
    // zero.
    for (int i = 1; i < n; i++)
      if (gen() % 5 != 0) parent[order[i]] = order[gen() % i];
    EdgeList edges;
    for (int v = 0; v < n; v++) {
      int a = parent[v];
      // Climbs up to three steps above the parent. Passing the root leaves a at -1 and adds no
      // edge; otherwise a is an ancestor of v, so these edges never break the forest.
      for (int up = static_cast<int>(gen() % 4); a != -1 && up > 0; up--) a = parent[a];
      if (a != -1) edges.push_back({v, a});
    }
    // Up to two arbitrary pairs, possibly loops or repeats. Only they can make a trial invalid, by
    // joining vertices of separate branches or trees.
    for (int extra = static_cast<int>(gen() % 3); extra > 0; extra--)
      edges.push_back({static_cast<int>(gen() % n), static_cast<int>(gen() % n)});

    Graph g = makeGraph(n, edges, false);
    int expectedHeight = 0;
    std::string expected = validateParents(g, parent, expectedHeight);
    CheckResult r = checkForest(g, parent);
    // Only the verdicts have to agree, an empty string from validateParents meaning valid; the two
    // wordings are not compared.
    ASSERT_EQ(r.valid, expected.empty()) << "trial " << trial << ": " << expected << " / " << r.violation;
    if (r.valid) {
      EXPECT_EQ(r.height, expectedHeight) << "trial " << trial;
    }
  }
}

}  // namespace
