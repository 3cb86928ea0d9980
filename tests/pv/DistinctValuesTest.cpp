// A PV's distinct values with their probabilities summed in state order:
// the grouping by exact equality, the order of the sums, and the whole
// evaluation giving those sums as its points.
#include "pv/DistinctValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pv/PerfCDB.h"
#include "pv/PvTestSupport.h"
#include "solver/EvaluationHandOver.h"
#include "statespace/FlatStateLevel.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Value 1 in states 0, 2 and 4, value 0 in states 1 and 3. Added in state
// order the two small probabilities of value 1 first meet each other and
// together lift the large one by an ulp; added from the large one (as a sort
// that leaves the last state first would add them) each small one is lost.
const std::vector<double> kOrderValues = {1, 0, 1, 0, 1};
const std::vector<double> kOrderProbabilities = {1e-16, 0.25, 1e-16, 0.125, 1.0};

TEST(DistinctValuesTest, EachValueSumsItsStatesInStateOrder) {
  double stateOrder = 1e-16;
  stateOrder += 1e-16;
  stateOrder += 1.0;
  double fromTheLargest = 1.0;
  fromTheLargest += 1e-16;
  fromTheLargest += 1e-16;
  // The fixture tells the orders apart.
  ASSERT_FALSE(sameBits(stateOrder, fromTheLargest));

  DistinctValues distinct;
  for (std::size_t s = 0; s < kOrderValues.size(); ++s) {
    distinct.add(kOrderValues[s], kOrderProbabilities[s]);
  }
  const std::vector<ValueProbability>& sorted = distinct.sorted();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].value, 0);
  EXPECT_EQ(sorted[0].probability, 0.375);
  EXPECT_EQ(sorted[1].value, 1);
  EXPECT_TRUE(sameBits(sorted[1].probability, stateOrder)) << sorted[1].probability;
}

// The whole evaluation, on one thread and on several: the probability point
// of value 1 is the state-order sum, and the cumulative points add the
// values' sums in ascending order of value.
TEST(DistinctValuesTest, EvaluationPointsAreTheStateOrderSums) {
  double one = 1e-16;
  one += 1e-16;
  one += 1.0;
  const double zero = 0.25 + 0.125;
  std::vector<PVPair> pairs;
  // The value split over both components, as the value file gives it.
  for (const double v : kOrderValues) pairs.push_back({v / 2, v / 2});
  pvtest::MemoryStateLevel level{5, {}, {{"order", pairs}, {"again", pairs}, {"third", pairs}}};
  level.types = {3, 3, 3};
  testsupport::TempDir dir;
  for (const int threads : {1, 2}) {
    pvtest::NamesOnlySolver solver(&level, "sor", dir.slash());
    std::vector<VariableSummary> summaries;
    FILE* results = std::tmpfile();
    perfcdb(&level, &solver, kOrderProbabilities.data(), results, nullptr, 0, -1, -1.0, -1.0, 0,
            false, STEADY_STATE_REWARD, "", 0, threads, &summaries);
    std::fclose(results);
    ASSERT_EQ(summaries.size(), 3u);
    for (const VariableSummary& summary : summaries) {
      // The zero point is the complement of the non-zero mass.
      ASSERT_EQ(summary.points.size(), 2u) << threads;
      EXPECT_TRUE(sameBits(summary.points[0].second, 1.0 - one)) << threads;
      EXPECT_TRUE(sameBits(summary.points[1].second, one)) << threads;
    }
    const std::string cdf = testsupport::readFile(dir.file("Exp1.sor.order.cdf.splot"));
    char expected[64];
    std::snprintf(expected, sizeof expected, "0, %1.15g\n1, %1.15g\n", zero, zero + one);
    EXPECT_NE(cdf.find(expected), std::string::npos) << cdf;
  }
}

// Grouping by exact equality, whatever the order of first appearance.
TEST(DistinctValuesTest, GroupsByExactEquality) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<double> probabilities;
    std::vector<std::pair<double, double>> expected;  // NaN compared by NaN-ness
  };
  const Case cases[] = {
      {"zero and minus zero are one value, printed as +0",
       {-0.0, 1, 0.0, -0.0},
       {0.5, 0.25, 0.125, 0.0625},
       {{0.0, 0.6875}, {1, 0.25}}},
      {"descending input comes out ascending",
       {3, 2, 1, -1, -inf, inf},
       {1, 2, 4, 8, 16, 32},
       {{-inf, 16}, {-1, 8}, {1, 4}, {2, 2}, {3, 1}, {inf, 32}}},
      {"each NaN is a value of its own, after the others, in state order",
       {nan, 2, nan, 2},
       {0.5, 0.25, 0.125, 0.0625},
       {{2, 0.3125}, {nan, 0.5}, {nan, 0.125}}},
      {"a first probability of -0 keeps its sign",
       {5, 5},
       {-0.0, -0.0},
       {{5, -0.0}}},
      {"one state", {7}, {1}, {{7, 1}}},
      {"no state", {}, {}, {}},
  };
  DistinctValues distinct;
  for (const Case& c : cases) {
    distinct.reset();  // the same object for every case: nothing carries over
    for (std::size_t s = 0; s < c.values.size(); ++s) {
      distinct.add(c.values[s], c.probabilities[s]);
    }
    const std::vector<ValueProbability>& sorted = distinct.sorted();
    ASSERT_EQ(sorted.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const auto& [x, p] = c.expected[i];
      if (std::isnan(x)) {
        EXPECT_TRUE(std::isnan(sorted[i].value)) << c.name << ", " << i;
      } else {
        EXPECT_TRUE(sameBits(sorted[i].value, x)) << c.name << ", " << i;
      }
      EXPECT_TRUE(sameBits(sorted[i].probability, p)) << c.name << ", " << i;
    }
  }
}

// Many distinct values in a random order, far more than the first table
// holds, some repeated far apart: the same sums, bit for bit, as a plain
// state-order fold into an ordered map.
TEST(DistinctValuesTest, ManyValuesMatchAPlainFold) {
  std::mt19937 random(31);
  std::uniform_int_distribution<int> pick(-20000, 20000);
  std::uniform_real_distribution<double> unit(0, 1);
  DistinctValues distinct;
  for (const int states : {1000, 100000}) {
    std::map<double, double> fold;
    distinct.reset();
    for (int s = 0; s < states; ++s) {
      // Decimal fractions, as reward files have them.
      const double value = pick(random) / 10.0;
      const double p = unit(random);
      const auto [at, fresh] = fold.emplace(value, p);
      if (!fresh) at->second += p;
      distinct.add(value, p);
    }
    const std::vector<ValueProbability>& sorted = distinct.sorted();
    ASSERT_EQ(sorted.size(), fold.size()) << states;
    std::size_t i = 0;
    for (const auto& [value, p] : fold) {
      ASSERT_TRUE(sameBits(sorted[i].value, value)) << states << ", " << i;
      ASSERT_TRUE(sameBits(sorted[i].probability, p)) << states << ", " << value;
      ++i;
    }
  }
}

// The flat level's values read directly and another level's read through
// its traversal in batches give the same numbers, bit for bit, as plain
// folds in state order: the mean, the second moment and every value's
// probability. 1001 states cross several batches; the values are never 0,
// so each probability point is its value's own sum.
TEST(DistinctValuesTest, BothTraversalsGiveThePlainStateOrderFolds) {
  constexpr int kStates = 1001;
  std::vector<PVPair> pairs;
  std::vector<double> p;
  for (int s = 0; s < kStates; ++s) {
    // Runs of equal values, values that change at every state, decimals.
    pairs.push_back({static_cast<double>(1 + (s / 7) % 5), (s % 3) * 0.1});
    p.push_back(s % 50 == 0 ? 0.3 + s : 1e-16 * (1 + s % 11));
  }
  double mean = 0;
  double second = 0;
  std::map<double, double> sums;
  for (int s = 0; s < kStates; ++s) {
    const double v = pairs[s].first + pairs[s].second;
    mean += p[s] * v;
    second += v * (p[s] * v);
    const auto [at, fresh] = sums.emplace(v, p[s]);
    if (!fresh) at->second += p[s];
  }

  testsupport::TempDir dir;
  const std::string base = dir.file("Exp1");
  {
    // A ring through all states; rewards written with all their digits.
    FILE* arm = std::fopen((base + ".arm").c_str(), "w");
    FILE* var = std::fopen((base + ".var").c_str(), "w");
    std::fprintf(arm, "1 %d\n", kStates);
    std::fprintf(var, "v\n");
    for (int s = 0; s < kStates; ++s) {
      std::fprintf(arm, "%d %d 1.0 0\n", s + 1, (s + 1) % kStates + 1);
      std::fprintf(var, "%d %.17g %.17g\n", s + 1, pairs[s].second, pairs[s].first);
    }
    std::fclose(arm);
    std::fclose(var);
    testsupport::writeFile(base + ".pvtype", "Version:1\nNumPV:1\nName:v\nType:3\nNumTimes:0\n");
  }
  FlatStateLevel flat(base);
  pvtest::MemoryStateLevel memory{kStates, {}, {{"v", pairs}}};
  memory.types = {3};
  for (BaseStateLevel* level : std::initializer_list<BaseStateLevel*>{&flat, &memory}) {
    const char* name = level == &flat ? "flat" : "memory";
    pvtest::NamesOnlySolver solver(level, "sor", dir.slash());
    std::vector<VariableSummary> summaries;
    FILE* results = std::tmpfile();
    perfcdb(level, &solver, p.data(), results, nullptr, 0, -1, -1.0, -1.0, 0, false,
            STEADY_STATE_REWARD, "", 0, 1, &summaries);
    std::fclose(results);
    ASSERT_EQ(summaries.size(), 1u) << name;
    EXPECT_TRUE(sameBits(summaries[0].mean, mean)) << name;
    EXPECT_TRUE(sameBits(summaries[0].variance, second - mean * mean)) << name;
    ASSERT_EQ(summaries[0].points.size(), sums.size()) << name;
    std::size_t i = 0;
    for (const auto& [value, sum] : sums) {
      EXPECT_TRUE(sameBits(summaries[0].points[i].first, value)) << name << ", " << value;
      EXPECT_TRUE(sameBits(summaries[0].points[i].second, sum)) << name << ", " << value;
      ++i;
    }
  }
}

}  // namespace
