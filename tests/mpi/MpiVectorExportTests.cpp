// tarvex-iss-mpi's vector file (-V) and export (-x) on one and two ranks:
// the vector reads back bit for bit to the export's distribution of a
// variable that is the state's number, agrees with the occupancy file to its
// six decimals and with the sequential program and a dense solve to the
// accuracy; the export's residual is that of the written vector over the
// chain's own rates, also after a Krylov method, which changes the matrix it
// solves with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "MpiTestSupport.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::TempDir;
using Words = std::vector<std::string>;

// A random irreducible chain of 40 states; its first variable, "index", is
// the state's number from 0, all values distinct.
TestChain chain() { return randomChain(40, 3, 11); }

Words options(const std::string& experiment) {
  return {"-P", "p", "-S", "s", "-E", experiment, "-G", "ssg/", "-s", "sol/", "-o", "r.txt",
          "-O", "occ.txt", "-V", "vec.txt", "-x", "run.json"};
}

std::unique_ptr<TempDir> runDirectory(const TestChain& c) {
  auto dir = std::make_unique<TempDir>();
  std::filesystem::create_directory(dir->file("ssg"));
  std::filesystem::create_directory(dir->file("sol"));
  writeChain(dir->file("ssg"), "rand", c);
  return dir;
}

// The vector file's probabilities, each line checked to be "i, p" with the
// states in order from 0 and p one whole number.
std::vector<double> vectorFile(const std::string& path) {
  std::vector<double> pi;
  std::istringstream in(readFile(path));
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = std::to_string(pi.size()) + ", ";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    char* end = nullptr;
    pi.push_back(std::strtod(line.c_str() + prefix.size(), &end));
    EXPECT_EQ(*end, '\0') << line;
  }
  return pi;
}

// max_i |(pi Q)_i| from the chain's transitions.
double residualOf(const TestChain& c, const std::vector<double>& pi) {
  std::vector<double> flow(pi.size(), 0.0);
  for (const Transition& t : c.transitions) {
    if (t.from == t.to) continue;
    flow[static_cast<std::size_t>(t.to)] += pi[static_cast<std::size_t>(t.from)] * t.rate;
    flow[static_cast<std::size_t>(t.from)] -= pi[static_cast<std::size_t>(t.from)] * t.rate;
  }
  double largest = 0;
  for (double f : flow) largest = std::max(largest, std::fabs(f));
  return largest;
}

std::string occupancyLine(std::size_t state, double p) {
  char line[64];
  std::snprintf(line, sizeof line, "%zu, %f\n", state, p);
  return line;
}

TEST(MpiVectorExport, VectorAndExportAgreeWithEachOtherAndWithTheSequentialProgram) {
  const TestChain c = chain();
  const std::vector<double> dense = denseSteadyState(c);

  auto sequential_dir = runDirectory(c);
  Words sequential_args = options("rand");
  sequential_args.insert(sequential_args.end(), {"-a", "12"});
  const ProgramResult sequential = testsupport::runProgram(sequential_dir->path(), sequential_args);
  ASSERT_EQ(sequential.status, 0) << sequential.err;
  const std::vector<double> reference = vectorFile(sequential_dir->file("vec.txt"));
  ASSERT_EQ(reference.size(), dense.size());
  const nlohmann::json sequential_doc =
      nlohmann::json::parse(readFile(sequential_dir->file("run.json")));

  struct Case {
    const char* method;    // -M
    const char* exported;  // the export's method
    Words limit;           // empty: run to -a 12
  };
  // One sweep or one Krylov step is far from the steady state: its residual
  // is large, and still the written vector's.
  const std::vector<Case> cases = {
      {"gs", "sor", {}},         {"jacobi", "jacobi", {}},     {"gmres", "gmres", {}},
      {"gs", "sor", {"-m", "1"}}, {"jacobi", "jacobi", {"-m", "1"}}, {"gmres", "gmres", {"-m", "1"}},
  };
  for (const int ranks : {1, 2}) {
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<Words> args;
    for (const Case& k : cases) {
      dirs.push_back(runDirectory(c));
      Words words = options("rand");
      words.insert(words.end(), {"-M", k.method});
      words.insert(words.end(), k.limit.begin(), k.limit.end());
      if (k.limit.empty()) words.insert(words.end(), {"-a", "12"});
      args.push_back(words);
    }
    const std::vector<ProgramResult> results = mpitest::runAll(dirs, ranks, args);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& k = cases[i];
      const bool limited = !k.limit.empty();
      SCOPED_TRACE(std::string(k.method) + (limited ? " -m 1" : "") + " on " +
                   std::to_string(ranks) + " ranks");
      ASSERT_EQ(results[i].status, 0) << results[i].err;
      const std::vector<double> pi = vectorFile(dirs[i]->file("vec.txt"));
      ASSERT_EQ(pi.size(), dense.size());
      const nlohmann::json doc = nlohmann::json::parse(readFile(dirs[i]->file("run.json")));
      EXPECT_EQ(doc["program"], "tarvex-iss-mpi");
      EXPECT_EQ(doc["method"], k.exported);
      EXPECT_EQ(doc["states"], sequential_doc["states"]);
      EXPECT_EQ(doc["nonzero"], sequential_doc["nonzero"]);
      EXPECT_EQ(doc["outcome"], limited ? "iteration-limit" : "converged");
      EXPECT_EQ(doc["max_difference"].is_null(), std::string(k.method) == "gmres");
      for (const char* phase : {"loading", "switching", "checking", "iterating", "evaluating"}) {
        EXPECT_GE(doc["times"][phase].get<double>(), 0.0) << phase;
      }

      const nlohmann::json& points = doc["variables"].at(0)["distribution"];
      ASSERT_EQ(points.size(), pi.size());
      const std::string occupancy = readFile(dirs[i]->file("occ.txt"));
      for (std::size_t s = 0; s < pi.size(); ++s) {
        SCOPED_TRACE("state " + std::to_string(s));
        EXPECT_EQ(points[s][0].get<double>(), static_cast<double>(s));
        // P(index = 0) is the complement of the other points, not a copy.
        if (s == 0) {
          EXPECT_NEAR(points[s][1].get<double>(), pi[s], 1e-15);
        } else {
          EXPECT_EQ(points[s][1].get<double>(), pi[s]);
        }
        EXPECT_NE(occupancy.find(occupancyLine(s, pi[s])), std::string::npos);
        if (!limited) {
          EXPECT_NEAR(pi[s], reference[s], 1e-10);
          EXPECT_NEAR(pi[s], dense[s], 1e-10);
        }
      }

      const double residual = doc["residual"].get<double>();
      const double expected = residualOf(c, pi);
      EXPECT_NEAR(residual, expected, 1e-14 + 1e-9 * expected);
      if (limited) {
        EXPECT_GT(expected, 1e-6);
      } else {
        EXPECT_LT(residual, 1e-9);
      }
    }
  }
}

}  // namespace
