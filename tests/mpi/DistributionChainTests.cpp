// The distribution handed from rank to rank: on one, two and three ranks,
// rank 0 ends with each distinct value's probability summed over its states
// in state order, bit for bit what a plain fold over all states gives, so
// that the distributed solver's plot and CSV files are those of the
// sequential evaluation for the same vector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "DistributionChainData.h"
#include "MpiTestSupport.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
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

// The probabilities of a vector file (-V), "i, p" per state.
std::vector<double> vectorFile(const std::string& path) {
  std::vector<double> pi;
  std::istringstream in(testsupport::readFile(path));
  std::string line;
  while (std::getline(in, line)) {
    pi.push_back(std::strtod(line.c_str() + line.find(", ") + 2, nullptr));
  }
  return pi;
}

// P(X = x) of every distinct value of `values` under `pi`, summed over the
// states in the order `order` lists them; the value 0, below larger values,
// gets the complement of the others' probabilities added in ascending order.
std::vector<std::pair<double, double>> points(const std::vector<double>& values,
                                              const std::vector<double>& pi,
                                              const std::vector<int>& order) {
  std::map<double, double> sums;
  for (const int s : order) {
    const auto [at, fresh] = sums.emplace(values[s], pi[s]);
    if (!fresh) at->second += pi[s];
  }
  double nonzero = 0;
  for (const auto& [v, p] : sums) {
    if (v != 0) nonzero += p;
  }
  std::vector<std::pair<double, double>> result;
  for (const auto& [v, p] : sums) result.emplace_back(v, v == 0 ? 1 - nonzero : p);
  return result;
}

// Both programs on a chain of 300 states, the distributed one on one, two
// and three ranks: the export's points of "mod7" (values 0 to 6, about 43
// states each) are, bit for bit, the sums in state order over the vector
// that the same run wrote at full precision.
TEST(DistributionChain, BothProgramsSumTheirVectorInStateOrder) {
  const TestChain chain = randomChain(300, 3, 5);
  const std::vector<double>& mod7 = chain.pv_values[1];
  std::vector<int> states(static_cast<std::size_t>(chain.states));
  for (int s = 0; s < chain.states; ++s) states[static_cast<std::size_t>(s)] = s;
  const std::vector<int> backwards(states.rbegin(), states.rend());
  const std::vector<std::string> args = {"-P", "p", "-S", "s", "-E", "rand", "-G", "ssg/",
                                         "-s", "sol/", "-V", "vec.txt", "-x", "run.json",
                                         "-a", "12"};
  for (const int ranks : {0, 1, 2, 3}) {
    const std::string who = ranks == 0 ? "tarvex-iss" : std::to_string(ranks) + " ranks";
    testsupport::TempDir work;
    std::filesystem::create_directory(work.file("ssg"));
    std::filesystem::create_directory(work.file("sol"));
    writeChain(work.file("ssg"), "rand", chain);
    std::vector<std::string> words = args;
    if (ranks > 0) words.insert(words.end(), {"-M", "gs"});
    const testsupport::ProgramResult r = ranks == 0
                                             ? testsupport::runProgram(work.path(), words)
                                             : runMpi(work.path(), ranks, words);
    ASSERT_EQ(r.status, 0) << who << ": " << r.err;
    const std::vector<double> pi = vectorFile(work.file("vec.txt"));
    ASSERT_EQ(pi.size(), states.size()) << who;
    const auto expected = points(mod7, pi, states);
    // The vector tells the orders apart.
    ASSERT_NE(points(mod7, pi, backwards), expected) << who;

    const nlohmann::json doc = nlohmann::json::parse(testsupport::readFile(work.file("run.json")));
    const nlohmann::json* variable = nullptr;
    for (const nlohmann::json& v : doc["variables"]) {
      if (v["name"] == "mod7") variable = &v;
    }
    ASSERT_NE(variable, nullptr) << who;
    const nlohmann::json& exported = (*variable)["distribution"];
    ASSERT_EQ(exported.size(), expected.size()) << who;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(exported[i][0].get<double>(), expected[i].first) << who << ", point " << i;
      EXPECT_EQ(exported[i][1].get<double>(), expected[i].second) << who << ", point " << i;
    }
  }
}

}  // namespace
