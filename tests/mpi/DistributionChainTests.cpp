// The distribution handed from rank to rank: on one, two and three ranks,
// rank 0 ends with each distinct value's probability summed over its states
// in state order, bit for bit what a plain fold over all states gives, so
// that the distributed solver's plot and CSV files are those of the
// sequential evaluation for the same vector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "DistributionChainData.h"
#include "MpiTestSupport.h"
#include "support/TempDir.h"

namespace {

std::string line(double value, double probability) {
  char text[80];
  std::snprintf(text, sizeof text, "%a %a\n", value, probability);
  return text;
}

// Each value's probabilities added one at a time in the order given by
// `order` (a list of states); values ascending, -0 as 0, NaN states last.
std::string foldInOrder(const ChainProbeData& d, const std::vector<int>& order) {
  std::map<double, double> sums;
  std::string nans;
  for (const int s : order) {
    const double v = d.values[s];
    if (std::isnan(v)) {
      nans += line(v, d.probabilities[s]);
      continue;
    }
    const auto [at, fresh] = sums.emplace(v == 0 ? 0.0 : v, d.probabilities[s]);
    if (!fresh) at->second += d.probabilities[s];
  }
  std::string text;
  for (const auto& [v, p] : sums) text += line(v, p);
  return text + nans;
}

// Each band summed on its own, then the bands' sums added in rank order.
std::string bandSums(const ChainProbeData& d, int ranks) {
  std::map<double, double> total;
  std::string nans;
  for (int r = 0; r < ranks; ++r) {
    std::map<double, double> band;
    for (int s = chainProbeBandStart(r, ranks); s < chainProbeBandStart(r + 1, ranks); ++s) {
      const double v = d.values[s];
      if (std::isnan(v)) {
        nans += line(v, d.probabilities[s]);
        continue;
      }
      const auto [at, fresh] = band.emplace(v == 0 ? 0.0 : v, d.probabilities[s]);
      if (!fresh) at->second += d.probabilities[s];
    }
    for (const auto& [v, p] : band) {
      const auto [at, fresh] = total.emplace(v, p);
      if (!fresh) at->second += p;
    }
  }
  std::string text;
  for (const auto& [v, p] : total) text += line(v, p);
  return text + nans;
}

TEST(DistributionChain, EveryRankCountGivesTheStateOrderSums) {
  const ChainProbeData data = chainProbeData();
  std::vector<int> states(data.values.size());
  for (std::size_t s = 0; s < states.size(); ++s) states[s] = static_cast<int>(s);
  const std::string expected = foldInOrder(data, states);
  // The fixture tells the orders apart: backwards, and band by band.
  ASSERT_NE(foldInOrder(data, std::vector<int>(states.rbegin(), states.rend())), expected);
  ASSERT_NE(bandSums(data, 2), expected);
  ASSERT_NE(bandSums(data, 3), expected);

  testsupport::TempDir work;
  for (const int ranks : {1, 2, 3}) {
    const testsupport::ProgramResult r =
        runMpiProgram(TARVEX_CHAIN_PROBE_PATH, work.path(), ranks, {});
    ASSERT_EQ(r.status, 0) << ranks << " ranks: " << r.err;
    EXPECT_EQ(r.out, expected) << ranks << " ranks";
  }
}

}  // namespace
