#include "pv/DSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

// Keys with many repeats, each carrying a distinct value: after the sort the
// keys ascend as std::sort orders them and every carried value still sits
// beside its own key.
TEST(DSortTest, AgreesWithStdSortAndKeepsPairs) {
  std::mt19937 random(12345);
  for (unsigned long n : {2UL, 3UL, 4UL, 5UL, 17UL, 1000UL, 4099UL}) {
    std::uniform_int_distribution<int> key(-20, 20);
    std::vector<double> keys(n);
    std::vector<double> carried(n);
    std::vector<std::pair<double, double>> pairs(n);
    for (unsigned long i = 0; i < n; ++i) {
      keys[i] = key(random) * 0.5;
      carried[i] = static_cast<double>(i);
      pairs[i] = {keys[i], carried[i]};
    }
    dsort(n, keys.data(), carried.data());

    std::vector<double> expectedKeys;
    for (const auto& p : pairs) expectedKeys.push_back(p.first);
    std::sort(expectedKeys.begin(), expectedKeys.end());
    EXPECT_EQ(keys, expectedKeys) << "n = " << n;

    std::vector<std::pair<double, double>> sortedPairs(n);
    for (unsigned long i = 0; i < n; ++i) sortedPairs[i] = {keys[i], carried[i]};
    std::sort(sortedPairs.begin(), sortedPairs.end());
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(sortedPairs, pairs) << "n = " << n;
  }
}

// The order of equal keys decides the order in which probabilities are summed
// later, so it is pinned by hand-traced runs of the heapsort.
TEST(DSortTest, EqualKeysEndInTheHeapsortOrder) {
  struct Case {
    std::vector<double> keys;
    std::vector<double> carried;
    std::vector<double> sortedKeys;
    std::vector<double> sortedCarried;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 2, 3}, {0, 0, 0}, {2, 3, 1}},
      // Of two equal children the sift takes the left one.
      {{0, 1, 1}, {1, 2, 3}, {0, 1, 1}, {1, 3, 2}},
      // The three-state example: value 1 in state 0, 0 elsewhere.
      {{1, 0, 0}, {8, 3, 2}, {0, 0, 1}, {3, 2, 8}},
      {{2, 1}, {20, 10}, {1, 2}, {10, 20}},
  };
  for (const Case& c : cases) {
    std::vector<double> keys = c.keys;
    std::vector<double> carried = c.carried;
    dsort(keys.size(), keys.data(), carried.data());
    EXPECT_EQ(keys, c.sortedKeys);
    EXPECT_EQ(carried, c.sortedCarried);
  }
}

// Entries beyond the count are out of order on purpose: a sort that read or
// moved them would show.
TEST(DSortTest, FewerThanTwoElementsAreLeftAlone) {
  struct Case {
    std::size_t n;
    bool null_arrays;
  };
  const Case cases[] = {{0, true}, {0, false}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << (c.null_arrays ? " null" : ""));
    std::vector<double> keys = {7.5, 2.0, 1.0};
    std::vector<double> carried = {-1, -2, -3};
    if (c.null_arrays) {
      dsort(c.n, nullptr, nullptr);
    } else {
      dsort(c.n, keys.data(), carried.data());
    }
    EXPECT_EQ(keys, (std::vector<double>{7.5, 2.0, 1.0}));
    EXPECT_EQ(carried, (std::vector<double>{-1, -2, -3}));
  }
}

}  // namespace

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// dsortPairs must leave every pair exactly where dsort leaves the key and
// its carried value, ties included, since the later sums depend on it. Keys
// drawn from a few values (long runs of ties), from many, with signed zeros,
// infinities and NaN.
TEST(DSortPairsTest, EveryPairEndsWhereDsortPutsIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Keys {
    const char* name;
    std::vector<double> choices;
  };
  const Keys kinds[] = {
      {"two values", {0, 1}},
      {"ten values", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"signed zeros", {-0.0, 0.0, 0.0, -1.5, 2.5}},
      {"infinities", {-inf, inf, 0, 1}},
      {"with NaN", {nan, 0, 1, 2, 0}},
  };
  std::mt19937 random(2026);
  for (const Keys& kind : kinds) {
    for (unsigned long n : {2UL, 3UL, 4UL, 5UL, 17UL, 1000UL, 4099UL, 65537UL}) {
      std::uniform_int_distribution<std::size_t> pick(0, kind.choices.size() - 1);
      std::uniform_real_distribution<double> wide(-1e6, 1e6);
      std::vector<double> keys(n);
      std::vector<double> carried(n);
      SortPairBuffer pairs(n);
      for (unsigned long i = 0; i < n; ++i) {
        // One key in eight from a wide range, so that runs of ties alternate
        // with distinct keys.
        keys[i] = i % 8 == 7 ? wide(random) : kind.choices[pick(random)];
        carried[i] = static_cast<double>(i);
        pairs.data()[i] = {keys[i], carried[i]};
      }
      dsort(n, keys.data(), carried.data());
      dsortPairs(n, pairs.data());
      for (unsigned long i = 0; i < n; ++i) {
        ASSERT_TRUE(sameBits(pairs.data()[i].key, keys[i]) &&
                    sameBits(pairs.data()[i].carried, carried[i]))
            << kind.name << ", n = " << n << ", position " << i;
      }
    }
  }
}

// The three hand-traced cases of dsort, through the pair form and on a plain
// array rather than a SortPairBuffer.
TEST(DSortPairsTest, HandTracedOrdersOnAPlainArray) {
  std::vector<SortPair> threeZeros = {{0, 1}, {0, 2}, {0, 3}};
  dsortPairs(3, threeZeros.data());
  EXPECT_EQ(threeZeros[0].carried, 2);
  EXPECT_EQ(threeZeros[1].carried, 3);
  EXPECT_EQ(threeZeros[2].carried, 1);

  std::vector<SortPair> example = {{1, 8}, {0, 3}, {0, 2}};
  dsortPairs(3, example.data());
  EXPECT_EQ(example[0].carried, 3);
  EXPECT_EQ(example[1].carried, 2);
  EXPECT_EQ(example[2].key, 1);
  EXPECT_EQ(example[2].carried, 8);

  SortPair one{7.5, -1};
  dsortPairs(1, &one);
  dsortPairs(0, nullptr);
  EXPECT_EQ(one.key, 7.5);
}

}  // namespace
