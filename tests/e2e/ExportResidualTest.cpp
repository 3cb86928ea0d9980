// The residual of the JSON export, max_i |(pi Q)_i|, recomputed here from
// the exported vector and the chain's own rates: on a run stopped after one
// sweep it is clearly above 0, and on a converged run below the accuracy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

struct Rate {
  int from, to;  // 0-based
  double rate;
};

// The three-state chain of the fixtures (steady state 8/13, 3/13, 2/13).
const std::vector<Rate> kRates = {{0, 1, 0.5}, {0, 2, 1.25}, {1, 0, 2.0}, {2, 0, 4.0}, {2, 1, 1.0}};

// A variable whose value is the state's number, so that its distribution
// in the export is the vector itself at full precision.
void writeChain(const testsupport::TempDir& work) {
  std::filesystem::create_directory(work.file("ssg"));
  std::filesystem::create_directory(work.file("sol"));
  writeFile(work.file("ssg/three.arm"), "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 2 1.0 0\n");
  writeFile(work.file("ssg/three.var"), "state\n1 1 0\n2 2 0\n3 3 0\n");
  writeFile(work.file("ssg/three.pvtype"), "Version:1\nNumPV:1\nName:state\nType:3\nNumTimes:0\n");
}

double residualOf(const std::vector<double>& pi) {
  std::vector<double> flow(pi.size(), 0.0);
  for (const Rate& r : kRates) {
    flow[r.to] += pi[r.from] * r.rate;
    flow[r.from] -= pi[r.from] * r.rate;
  }
  double largest = 0;
  for (double f : flow) largest = std::max(largest, std::abs(f));
  return largest;
}

TEST(ExportResidualTest, TheResidualIsThatOfTheExportedVector) {
  struct Case {
    std::vector<std::string> limit;
    bool converged;
  };
  for (const Case& c : {Case{{"-m", "1"}, false}, Case{{}, true}}) {
    SCOPED_TRACE(c.converged ? "converged" : "one sweep");
    testsupport::TempDir work;
    writeChain(work);
    std::vector<std::string> args = {"-P", "p", "-S", "s", "-E", "three", "-G", "ssg/",
                                     "-s", "sol/", "-o", "r.txt", "-x", "run.json"};
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    const auto r = testsupport::runProgram(work.path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(readFile(work.file("run.json")));
    EXPECT_EQ(doc["outcome"], c.converged ? "converged" : "iteration-limit");
    const nlohmann::json& points = doc["variables"].at(0)["distribution"];
    ASSERT_EQ(points.size(), 3u);
    std::vector<double> pi;
    for (int state = 0; state < 3; ++state) {
      EXPECT_EQ(points[state][0].get<double>(), state + 1.0);
      pi.push_back(points[state][1].get<double>());
    }
    const double residual = doc["residual"].get<double>();
    const double expected = residualOf(pi);
    EXPECT_NEAR(residual, expected, 1e-12 + 1e-9 * expected);
    if (c.converged) {
      EXPECT_LT(residual, doc["accuracy"].get<double>());
    } else {
      // One sweep from the uniform vector is far from the steady state.
      EXPECT_GT(expected, 1e-3);
    }
  }
}

}  // namespace
