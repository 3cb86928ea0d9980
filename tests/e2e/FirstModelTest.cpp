// The README's first model, examples/mm1k/: an M/M/1/K queue written by
// hand, run as the README runs it and checked against the queue's closed
// form, computed here from its rates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::readFile;

// The queue of the example's files: arrivals at 1, service at 2, room for 4.
constexpr double kArrival = 1.0;
constexpr double kService = 2.0;
constexpr int kCapacity = 4;

// P(k customers), k = 0 .. K: rho^k (1 - rho) / (1 - rho^(K+1)).
std::vector<double> closedForm() {
  const double rho = kArrival / kService;
  std::vector<double> pi;
  for (int k = 0; k <= kCapacity; ++k) {
    pi.push_back(std::pow(rho, k) * (1 - rho) / (1 - std::pow(rho, kCapacity + 1)));
  }
  return pi;
}

std::string meanLine(double mean) {
  char line[64];
  std::snprintf(line, sizeof line, "Mean                 :  %e\n", mean);
  return line;
}

TEST(FirstModelTest, TheHandWrittenQueueMatchesItsClosedForm) {
  testsupport::TempDir work;
  std::filesystem::create_directory(work.file("out"));
  const std::string example = std::string(TARVEX_SOURCE_DIR) + "/examples/mm1k/";
  const testsupport::ProgramResult r = testsupport::runProgram(
      work.path(), {"-P", "first", "-S", "mm1k", "-E", "mm1k", "-G", example, "-s", "out/", "-o",
                    "out/results.txt", "-O", "out/occupancy.txt", "-x", "out/run.json"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");

  const std::vector<double> pi = closedForm();
  double customers = 0;
  double square = 0;
  for (int k = 0; k <= kCapacity; ++k) {
    customers += k * pi[k];
    square += k * k * pi[k];
  }
  const double busy = 1 - pi[0];
  const double full = pi[kCapacity];

  const nlohmann::json run = nlohmann::json::parse(readFile(work.file("out/run.json")));
  EXPECT_EQ(run["outcome"], "converged");
  EXPECT_EQ(run["states"], kCapacity + 1);
  const nlohmann::json& variables = run["variables"];
  ASSERT_EQ(variables.size(), 3u);
  EXPECT_EQ(variables[0]["name"], "customers");
  EXPECT_EQ(variables[1]["name"], "busy");
  EXPECT_EQ(variables[2]["name"], "full");
  // The distribution of the number of customers is the steady state itself.
  const nlohmann::json& points = variables[0]["distribution"];
  ASSERT_EQ(points.size(), pi.size());
  for (int k = 0; k <= kCapacity; ++k) {
    EXPECT_EQ(points[k][0].get<double>(), k);
    EXPECT_NEAR(points[k][1].get<double>(), pi[k], 1e-8) << k;
  }
  EXPECT_NEAR(variables[0]["mean"].get<double>(), customers, 1e-8);
  EXPECT_NEAR(variables[0]["variance"].get<double>(), square - customers * customers, 1e-8);
  EXPECT_NEAR(variables[1]["mean"].get<double>(), busy, 1e-8);
  EXPECT_NEAR(variables[2]["mean"].get<double>(), full, 1e-8);

  // What the README reads: the means in the results file, the occupancy
  // file's states from 0.
  const std::string results = readFile(work.file("out/results.txt"));
  for (double mean : {customers, busy, full}) {
    EXPECT_NE(results.find(meanLine(mean)), std::string::npos) << meanLine(mean) << results;
  }
  // After its three header lines, one "state, probability" line per state.
  std::istringstream occupancy(readFile(work.file("out/occupancy.txt")));
  std::string line;
  int k = 0;
  for (int header = 0; header < 3; ++header) std::getline(occupancy, line);
  while (std::getline(occupancy, line)) {
    int state = -1;
    double p = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d, %lf", &state, &p), 2) << line;
    ASSERT_LE(k, kCapacity);
    EXPECT_EQ(state, k);
    EXPECT_NEAR(p, pi[k], 1e-6) << k;
    ++k;
  }
  EXPECT_EQ(k, kCapacity + 1);
}

}  // namespace
