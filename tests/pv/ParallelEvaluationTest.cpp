// perfcdb on several threads writes exactly what it writes on one: the same
// results text, CSV blocks and plot files, byte for byte, and a plot file
// that cannot be created ends the run after the same text.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pv/PerfCDB.h"
#include "pv/PvTestSupport.h"
#include "solver/EvaluationHandOver.h"
#include "support/ExpectedTexts.h"
#include "support/Files.h"
#include "support/RunEndCapture.h"
#include "support/TempDir.h"

namespace {

using testsupport::catchRunEnd;
using testsupport::readFile;
using testsupport::RunEndOutcome;

constexpr int kStates = 5003;

// Variables of every shape the sort and the plot builders treat apart: long
// runs of ties, a zero run among larger values, negative values and signed
// zeros, all values distinct, a constant, a NaN; one of type 1 in between.
std::vector<pvtest::Variable> variables() {
  std::mt19937 random(77);
  std::uniform_int_distribution<int> small(0, 4);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<pvtest::Variable> v = {{"ties", {}},     {"mostlyZero", {}}, {"signed", {}},
                                     {"transient", {}}, {"distinct", {}},   {"constant", {}},
                                     {"withNaN", {}}};
  for (int s = 0; s < kStates; ++s) {
    const int k = small(random);
    v[0].pairs.push_back({static_cast<double>(k % 3), 0.5 * (k % 2)});
    v[1].pairs.push_back({k == 4 ? 1.0 : 0.0, 0});
    v[2].pairs.push_back({k == 2 ? -0.0 : k - 2.0, 0});
    v[3].pairs.push_back({1, 0});
    v[4].pairs.push_back({unit(random) * 100, 0});
    v[5].pairs.push_back({4, 0});
    v[6].pairs.push_back({s == 17 ? std::numeric_limits<double>::quiet_NaN() : k, 0});
  }
  return v;
}

std::vector<double> probabilities() {
  std::mt19937 random(78);
  std::uniform_real_distribution<double> unit(0.1, 1);
  std::vector<double> p(kStates);
  double sum = 0;
  for (double& x : p) sum += (x = unit(random));
  for (double& x : p) x /= sum;
  return p;
}

// Every file of a run's solver directory, by name, with its content.
std::map<std::string, std::string> filesIn(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] = readFile(entry.path().string());
    }
  }
  return files;
}

class ParallelEvaluationTest : public ::testing::Test {
 protected:
  ParallelEvaluationTest() { level.types = {3, 3, 3, 1, 3, 3, 3}; }

  // One run into a directory of its own, results and CSV file included.
  std::map<std::string, std::string> run(int threads, bool complementary) {
    const std::string directory =
        dir.file("run" + std::to_string(threads) + (complementary ? "c" : "")) + "/";
    std::filesystem::create_directory(directory);
    pvtest::NamesOnlySolver solver(&level, "sor", directory);
    FILE* results = std::fopen((directory + "results.txt").c_str(), "w");
    FILE* csv = std::fopen((directory + "results.csv").c_str(), "w");
    perfcdb(&level, &solver, p.data(), results, csv, 0, -1, -1.0, -1.0, 0, complementary,
            STEADY_STATE_REWARD, "", 0, threads);
    std::fclose(results);
    std::fclose(csv);
    return filesIn(directory);
  }

  testsupport::TempDir dir;
  pvtest::MemoryStateLevel level{kStates, {}, variables()};
  std::vector<double> p = probabilities();
};

TEST_F(ParallelEvaluationTest, EveryThreadCountWritesTheSameBytes) {
  for (const bool complementary : {false, true}) {
    const auto one = run(1, complementary);
    // Results, CSV, and two plot files for each of the six type-3 PVs.
    ASSERT_EQ(one.size(), 2u + 2 * 6);
    EXPECT_EQ(one.count("Exp1.sor.transient.cdf.splot"), 0u);
    for (const int threads : {2, 3, 8}) {
      const auto many = run(threads, complementary);
      ASSERT_EQ(many.size(), one.size()) << threads << " threads";
      for (const auto& [name, content] : one) {
        ASSERT_EQ(many.count(name), 1u) << name << ", " << threads << " threads";
        EXPECT_TRUE(many.at(name) == content) << name << ", " << threads << " threads";
      }
    }
    EXPECT_EQ(level.outstanding, 0);
  }
}

// The cumulative plot of the third type-3 PV cannot be created (a directory
// stands in its place): on three threads as on one, the run ends with the
// fatal message after that PV's lines, the plot files of the two PVs before
// it are written in full, and the workers are stopped and joined before the
// RunEnd leaves perfcdb (every PV traversal they held is handed back, and a
// worker left running would read the level after it is gone).
TEST_F(ParallelEvaluationTest, AnUnwritablePlotFileEndsTheRunAtTheSamePoint) {
  std::map<int, std::string> texts;
  std::map<int, std::map<std::string, std::string>> files;
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const std::string directory = dir.file("fail" + std::to_string(threads)) + "/";
    std::filesystem::create_directories(directory + "Exp1.sor.signed.cdf.splot");
    const std::string resultsPath = dir.file("fail" + std::to_string(threads) + ".txt");
    pvtest::NamesOnlySolver solver(&level, "sor", directory);
    FILE* results = std::fopen(resultsPath.c_str(), "w");
    ASSERT_NE(results, nullptr);
    const RunEndOutcome outcome = catchRunEnd([&] {
      perfcdb(&level, &solver, p.data(), results, nullptr, 0, -1, -1.0, -1.0, 0, false,
              STEADY_STATE_REWARD, "", 0, threads);
    });
    EXPECT_TRUE(outcome.ended) << "the run went on without its plot file";
    EXPECT_EQ(outcome.stream, results);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.text, expected::kPlotFileEnd);
    EXPECT_EQ(outcome.where, "");
    EXPECT_EQ(level.outstanding, 0);
    std::fclose(results);
    texts[threads] = readFile(resultsPath);
    files[threads] = filesIn(directory);
  }
  EXPECT_EQ(texts[3], texts[1]);
  const std::string ending = "              (cdf)  :  Exp1.sor.signed.cdf.splot\n";
  ASSERT_GE(texts[1].size(), ending.size());
  EXPECT_EQ(texts[1].substr(texts[1].size() - ending.size()), ending);
  EXPECT_EQ(files[1].size(), 4u);
  EXPECT_TRUE(files[3] == files[1]);
}

}  // namespace
