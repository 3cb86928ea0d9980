// The closed classes of small chains given as predecessor lists.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "solver/ClosedClasses.h"

namespace {

// Predecessor lists from transitions (from, to).
PredecessorLists graphOf(int n, const std::vector<std::pair<int, int>>& transitions) {
  PredecessorLists g;
  g.offsets.assign(static_cast<std::size_t>(n) + 1, 0);
  for (const auto& [from, to] : transitions) ++g.offsets[to + 1];
  for (int i = 0; i < n; ++i) g.offsets[i + 1] += g.offsets[i];
  g.predecessors.resize(transitions.size());
  std::vector<int> fill(g.offsets.begin(), g.offsets.end() - 1);
  for (const auto& [from, to] : transitions) g.predecessors[fill[to]++] = from;
  return g;
}

TEST(ClosedClassesTest, SizesOfTheClassesNoTransitionLeaves) {
  struct Case {
    const char* what;
    int n;
    std::vector<std::pair<int, int>> transitions;
    std::vector<int> sizes;
  };
  const std::vector<Case> cases = {
      {"three-state chain, irreducible", 3, {{0, 1}, {0, 2}, {1, 0}, {2, 0}, {2, 1}}, {3}},
      {"two pairs", 4, {{0, 1}, {1, 0}, {2, 3}, {3, 2}}, {2, 2}},
      {"transient states into one class", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 2}}, {2}},
      {"transient state between two classes", 5,
       {{0, 1}, {1, 0}, {2, 0}, {2, 3}, {3, 4}, {4, 3}}, {2, 2}},
      {"absorbing states are classes of one", 3, {{1, 0}, {1, 2}}, {1, 1}},
      {"self-loops change nothing", 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {2}},
      // Listed by smallest state, whatever order the search finds them in.
      {"three classes", 6, {{5, 4}, {4, 5}, {0, 1}, {1, 0}, {3, 2}, {2, 3}}, {2, 2, 2}},
      {"one state", 1, {}, {1}},
      {"no state", 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(closedClassSizes(c.n, graphOf(c.n, c.transitions)), c.sizes);
  }
}

TEST(ClosedClassesTest, EveryStateReachesTheTarget) {
  struct Case {
    const char* what;
    int n;
    std::vector<std::pair<int, int>> transitions;
    int target;
    bool reached;
  };
  const std::vector<Case> cases = {
      {"cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, 0, true},
      {"transient first state, target in the closed class", 3, {{0, 1}, {1, 2}, {2, 1}}, 2, true},
      {"target transient", 3, {{0, 1}, {1, 2}, {2, 1}}, 0, false},
      {"two pairs", 4, {{0, 1}, {1, 0}, {2, 3}, {3, 2}}, 3, false},
      {"target outside the chain", 2, {{0, 1}, {1, 0}}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(everyStateReaches(c.n, graphOf(c.n, c.transitions), c.target), c.reached);
  }
}

// A refusal names each closed class by its smallest states, ascending,
// at most five of them; transient states are in no class.
TEST(ClosedClassesTest, ClassesNamedByTheirSmallestStates) {
  // 0 -> {8, 1} and the cycle 7 -> 6 -> 5 -> 4 -> 3 -> 2 -> 7, found from
  // its largest state first; 8 <-> 9 a pair.
  const int n = 10;
  const std::vector<std::pair<int, int>> transitions = {
      {0, 8}, {0, 1}, {1, 7}, {7, 6}, {6, 5}, {5, 4}, {4, 3}, {3, 2}, {2, 7}, {8, 9}, {9, 8}};
  const std::vector<ClosedClass> classes = closedClasses(n, graphOf(n, transitions));
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0].size, 6);
  EXPECT_EQ(classes[0].first, 2);
  EXPECT_EQ(classes[0].states, (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(classes[1].size, 2);
  EXPECT_EQ(classes[1].states, (std::vector<int>{8, 9}));
}

// A path of 300000 states into a final pair: a recursive search would be
// 300000 calls deep.
TEST(ClosedClassesTest, LongPathNeedsNoDeepCallStack) {
  const int n = 300000;
  std::vector<std::pair<int, int>> transitions;
  for (int i = 0; i + 1 < n; ++i) transitions.emplace_back(i, i + 1);
  transitions.emplace_back(n - 1, n - 2);
  EXPECT_EQ(closedClassSizes(n, graphOf(n, transitions)), std::vector<int>{2});
  // Reversed: the path runs from the end towards a pair at the start.
  std::vector<std::pair<int, int>> reversed;
  for (int i = n - 1; i > 0; --i) reversed.emplace_back(i, i - 1);
  reversed.emplace_back(0, 1);
  EXPECT_EQ(closedClassSizes(n, graphOf(n, reversed)), std::vector<int>{2});
}

}  // namespace
