// Rates and reward pairs kept as codes into tables of their distinct values:
// each form must be taken exactly at its bounds (256 and 65,536 distinct
// values), widen while values arrive, and give back every value with the
// bits it was read with, signed zeros and NaN payloads included.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StateSpaceFixture.h"
#include "statespace/FlatStateLevel.h"
#include "statespace/LineRates.h"
#include "statespace/LineStorage.h"
#include "statespace/VariableValues.h"

namespace {

using testsupport::TempDir;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const PVPair& a, const PVPair& b) {
  return sameBits(a.first, b.first) && sameBits(a.second, b.second);
}

// Distinct pair number c: exact binary fractions, the sign of zero telling
// pair 0 from a plain zero pair.
PVPair pairNumber(int c) {
  if (c == 0) return PVPair{0.0, -0.0};
  return PVPair{c * 0.25, -1.0 / 1024 * c};
}

TEST(VariableValues, EachFormIsTakenAtItsBoundAndEveryPairReadBackExactly) {
  const int n = 70000;
  const struct {
    int distinct;
    VariableValues::Form form;
  } cases[] = {{1, VariableValues::Form::Bytes},
               {256, VariableValues::Form::Bytes},
               {257, VariableValues::Form::Shorts},
               {65536, VariableValues::Form::Shorts},
               {65537, VariableValues::Form::Pairs}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distinct << " distinct pairs");
    VariableValues values(n);
    // Set from the last state down, and state 0 twice: the first pair it
    // gets (one of the set, so the count stays) is replaced once the form
    // has widened.
    values.set(0, pairNumber(c.distinct - 1));
    for (int s = n - 1; s >= 0; --s) values.set(s, pairNumber(s % c.distinct));
    values.finishLoading();
    EXPECT_EQ(values.form(), c.form);
    if (c.form != VariableValues::Form::Pairs) {
      EXPECT_EQ(values.distinctCount(), static_cast<std::size_t>(c.distinct));
    }
    int wrong = 0;
    for (int s = 0; s < n; ++s) wrong += !sameBits(values.pair(s), pairNumber(s % c.distinct));
    EXPECT_EQ(wrong, 0);
  }
}

TEST(VariableValues, SignedZerosAndNaNPayloadsAreDistinctValues) {
  const double nan1 = std::numeric_limits<double>::quiet_NaN();
  double nan2 = nan1;
  std::uint64_t bits;
  std::memcpy(&bits, &nan2, sizeof bits);
  bits |= 1;  // another payload
  std::memcpy(&nan2, &bits, sizeof bits);
  const std::vector<PVPair> pairs = {{0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}, {nan1, 0.0}, {nan2, 0.0}};
  VariableValues values(static_cast<int>(pairs.size()));
  for (std::size_t s = 0; s < pairs.size(); ++s) values.set(static_cast<int>(s), pairs[s]);
  EXPECT_EQ(values.distinctCount(), pairs.size());
  for (std::size_t s = 0; s < pairs.size(); ++s) {
    EXPECT_TRUE(sameBits(values.pair(static_cast<int>(s)), pairs[s])) << "state " << s;
  }
}

// A .var file whose states 1..299 take 256 distinct pairs of A and the same
// pair of B, (0, -0); state 300 is listed or not. An unlisted state holds
// (0, 0), one more distinct pair, which costs A its one-byte form.
TEST(VariableValues, LoadedFileCountsThePlainZeroOfUnlistedStatesOnlyWhenThereAreSome) {
  const int n = 300;
  std::string arm = "1 300\n";
  for (int r = 1; r <= n; ++r) arm += std::to_string(r) + " " + std::to_string(r % n + 1) + " 1.5 0\n";
  for (bool last_listed : {true, false}) {
    SCOPED_TRACE(last_listed ? "every state listed" : "state 300 not listed");
    std::string var = "A B\n";
    const int listed = last_listed ? n : n - 1;
    for (int s = 1; s <= listed; ++s) {
      const int c = s % 256 + 1;  // never pair 0, so never (0, -0) in A
      var += std::to_string(s) + " -0.0009765625 " + std::to_string(0.25 * c) + " -0 0\n";
    }
    TempDir dir;
    FlatStateLevel level(StateSpaceFiles{arm, var, ""}.writeTo(dir));
    const VariableValues& a = level.pv_values[0];
    const VariableValues& b = level.pv_values[1];
    EXPECT_EQ(a.form(), last_listed ? VariableValues::Form::Bytes : VariableValues::Form::Shorts);
    EXPECT_EQ(a.distinctCount(), last_listed ? 256u : 257u);
    EXPECT_EQ(b.form(), VariableValues::Form::Bytes);
    for (int s = 0; s < listed; ++s) {
      ASSERT_TRUE(sameBits(a.pair(s), PVPair{0.25 * ((s + 1) % 256 + 1), -0.0009765625})) << s;
      ASSERT_TRUE(sameBits(b.pair(s), PVPair{0.0, -0.0})) << s;
    }
    if (!last_listed) {
      EXPECT_TRUE(sameBits(a.pair(n - 1), PVPair{0.0, 0.0}));
      EXPECT_TRUE(sameBits(b.pair(n - 1), PVPair{0.0, 0.0}));
    }
  }
}

// Rates: coded while the chain has at most 65,536 distinct ones, however
// they are spread over chunks; the first rate past that turns every chunk
// held so far into doubles, the lines' starts included.
TEST(LineStorage, RatesStayCodedUpToEveryCodeAndTurnIntoDoublesPastIt) {
  const int kCodes = 65536;
  // Line 0: 65,536 distinct rates, -0.0 and 0.0 among them; line 1 empty;
  // line 2: rates already seen; line 3: one new rate, then a seen one.
  std::vector<double> line0(kCodes);
  for (int k = 0; k < kCodes; ++k) line0[k] = 1.0 + k / 65536.0;
  line0[1] = -0.0;
  line0[2] = 0.0;
  const std::vector<double> line2 = {line0[5], -0.0, line0[kCodes - 1]};
  const std::vector<double> line3 = {1e300, line0[1]};
  const std::vector<const std::vector<double>*> lines = {&line0, nullptr, &line2, &line3};

  LineRates rates;
  LineStorage storage;
  storage.allocateLines(4);
  for (int line = 0; line < 4; ++line) {
    const std::vector<double> none;
    const std::vector<double>& r = lines[line] != nullptr ? *lines[line] : none;
    const int size = static_cast<int>(r.size());
    const std::vector<int> m(r.size(), line);
    storage.appendLines(line, 1, &size, r.data(), m.data(), rates);
    EXPECT_EQ(rates.form(), line < 3 ? RateForm::Coded : RateForm::Doubles) << "after line " << line;
  }
  for (int line = 0; line < 4; ++line) {
    if (lines[line] == nullptr) continue;
    int wrong = 0;
    for (std::size_t k = 0; k < lines[line]->size(); ++k) {
      const double rate = rates.coded() ? rates.table().values()[storage.codes(line)[k]]
                                        : storage.values(line)[k];
      wrong += !sameBits(rate, (*lines[line])[k]);
      wrong += storage.minor(line)[k] != line;
    }
    EXPECT_EQ(wrong, 0) << "line " << line;
  }
}

// A chain built in memory by columns takes the same forms as a loaded one:
// few distinct rates stay coded over two chunks (more than a chunk of
// entries, an empty column among them); more distinct rates than codes,
// arriving in the second chunk, turn both into doubles. Every rate and row
// comes back with its bits, in order.
TEST(FlatColumnChain, KeepsTheRatesInTheFormOfALoadedChain) {
  struct Case {
    const char* name;
    bool distinct_at_end;  // entries past 1,100,000 all distinct
    RateForm form;
  };
  const Case cases[] = {
      {"three rates over two chunks", false, RateForm::Coded},
      {"more rates than codes in the second chunk", true, RateForm::Doubles},
  };
  // 1,259,997 entries: a chunk of about 2^20, then a second one in which
  // the entries past 1,100,000 bring 159,996 new rates.
  const int states = 420000;
  for (const Case& c : cases) {
    std::vector<std::int64_t> offsets = {0};
    std::vector<int> rows;
    std::vector<double> rates;
    for (int j = 0; j < states; ++j) {
      const int count = j == 1 ? 0 : 3;  // column 1 empty
      for (int k = 0; k < count; ++k) {
        rows.push_back((j + 1 + k) % states);
        const double distinct = 1.0 + static_cast<double>(rates.size()) / 1024.0;
        const bool new_rate = c.distinct_at_end && rates.size() > 1100000;
        rates.push_back(new_rate ? distinct : (k == 1 ? -0.0 : 0.5 * (k + 1)));
      }
      offsets.push_back(static_cast<std::int64_t>(rows.size()));
    }
    FlatStateLevel level(states, 0, offsets, rows, rates);
    EXPECT_EQ(level.rates.form(), c.form) << c.name;
    int wrong = 0;
    for (int j = 0; j < states; ++j) {
      const auto at = static_cast<std::size_t>(j);
      const auto from = static_cast<std::size_t>(offsets[at]);
      ASSERT_EQ(level.major_size[at], offsets[at + 1] - offsets[at]) << j;
      for (int k = 0; k < level.major_size[at]; ++k) {
        wrong += !sameBits(level.rate(j, k), rates[from + static_cast<std::size_t>(k)]);
        wrong += level.minorIndex(j)[k] != rows[from + static_cast<std::size_t>(k)];
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

}  // namespace
