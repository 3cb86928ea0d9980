// The error estimate of the export and the warning beside it, on the real
// program: a nearly decomposable chain, whose step test stops far from the
// steady state, against the exact vector of a dense solve made here; chains
// that converge fast, which get no warning; and the hint after a stalled run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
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

struct Chain {
  int states = 0;
  std::vector<Rate> rates;
};

// `blocks` birth-death blocks of `size` states (up 1.0, down 1.2), joined in
// a ring by rates of order `coupling`: from the last state of block b to the
// first of block b+1 at coupling·(1 + b mod 4), and from the first of block b
// to the last of block b-1 at coupling. The unequal couplings give the
// blocks unequal weights, far from the uniform start.
Chain nearlyDecomposable(int blocks, int size, double coupling) {
  Chain c;
  c.states = blocks * size;
  for (int b = 0; b < blocks; ++b) {
    const int first = b * size;
    for (int k = 0; k < size; ++k) {
      if (k + 1 < size) c.rates.push_back({first + k, first + k + 1, 1.0});
      if (k > 0) c.rates.push_back({first + k, first + k - 1, 1.2});
    }
    c.rates.push_back({first + size - 1, ((b + 1) % blocks) * size, coupling * (1 + b % 4)});
    c.rates.push_back({first, ((b + blocks - 1) % blocks) * size + size - 1, coupling});
  }
  return c;
}

// An M/M/1/K queue, arrivals 1, service 2, K = 4 (5 states).
Chain mm1k() {
  Chain c;
  c.states = 5;
  for (int k = 0; k < 4; ++k) {
    c.rates.push_back({k, k + 1, 1.0});
    c.rates.push_back({k + 1, k, 2.0});
  }
  return c;
}

// dir/name.arm, .var with one variable "state" whose value is the state's
// number (so that the export's distribution is the vector at full
// precision), and .pvtype.
void writeChain(const std::string& dir, const std::string& name, const Chain& c) {
  std::vector<std::vector<Rate>> rows(static_cast<std::size_t>(c.states));
  for (const Rate& r : c.rates) rows[static_cast<std::size_t>(r.from)].push_back(r);
  std::ostringstream arm;
  arm.precision(17);
  arm << "1 " << c.states << "\n";
  for (int i = 0; i < c.states; ++i) {
    arm << i + 1;
    for (const Rate& r : rows[static_cast<std::size_t>(i)]) arm << ' ' << r.to + 1 << ' ' << r.rate;
    arm << " 0\n";
  }
  writeFile(dir + "/" + name + ".arm", arm.str());
  std::ostringstream var;
  var << "state\n";
  for (int i = 0; i < c.states; ++i) var << i + 1 << ' ' << i << " 0\n";
  writeFile(dir + "/" + name + ".var", var.str());
  writeFile(dir + "/" + name + ".pvtype", "Version:1\nNumPV:1\nName:state\nType:3\nNumTimes:0\n");
}

// pi Q = 0 with the last equation replaced by sum pi = 1, by Gaussian
// elimination with partial pivoting.
std::vector<double> denseSteadyState(const Chain& c) {
  const auto n = static_cast<std::size_t>(c.states);
  std::vector<double> a(n * n, 0.0);  // a = Q transposed: row i holds the flows into i
  for (const Rate& r : c.rates) {
    a[static_cast<std::size_t>(r.to) * n + static_cast<std::size_t>(r.from)] += r.rate;
    a[static_cast<std::size_t>(r.from) * n + static_cast<std::size_t>(r.from)] -= r.rate;
  }
  std::vector<double> b(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) a[(n - 1) * n + j] = 1.0;
  b[n - 1] = 1.0;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < n; ++i) {
      if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
    }
    if (p != k) {
      for (std::size_t j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
      std::swap(b[k], b[p]);
    }
    for (std::size_t i = k + 1; i < n; ++i) {
      const double f = a[i * n + k] / a[k * n + k];
      if (f == 0) continue;
      for (std::size_t j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (std::size_t i = n; i-- > 0;) {
    double s = b[i];
    for (std::size_t j = i + 1; j < n; ++j) s -= a[i * n + j] * x[j];
    x[i] = s / a[i * n + i];
  }
  return x;
}

struct SolvedRun {
  testsupport::ProgramResult result;
  nlohmann::json doc;
  double true_error = 0;  // largest error of a component of the exported vector
};

SolvedRun solve(const Chain& chain, const std::vector<double>& exact, std::vector<std::string> extra) {
  testsupport::TempDir work;
  std::filesystem::create_directory(work.file("ssg"));
  std::filesystem::create_directory(work.file("sol"));
  writeChain(work.file("ssg"), "c", chain);
  std::vector<std::string> args = {"-P", "p", "-S", "s", "-E", "c", "-G", "ssg/", "-s", "sol/",
                                   "-o", "r.txt", "-x", "run.json"};
  args.insert(args.end(), extra.begin(), extra.end());
  SolvedRun run;
  run.result = testsupport::runProgram(work.path(), args);
  if (run.result.status != 0) return run;
  run.doc = nlohmann::json::parse(readFile(work.file("run.json")));
  std::vector<double> pi(exact.size(), 0.0);  // states of probability 0 have no point
  for (const auto& point : run.doc["variables"].at(0)["distribution"]) {
    pi.at(static_cast<std::size_t>(point[0].get<double>())) = point[1].get<double>();
  }
  for (std::size_t i = 0; i < exact.size(); ++i) {
    run.true_error = std::max(run.true_error, std::fabs(pi[i] - exact[i]));
  }
  return run;
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// Coupling 1e-3: the step test at -a 6 stops while the vector is still some
// 1e-4 off. The estimate must see that (within a factor of ten either way),
// and standard error must say so, with what helps.
TEST(ErrorEstimateRun, NearlyDecomposableChainWarnsWithAnEstimateNearTheTrueError) {
  const Chain chain = nearlyDecomposable(20, 50, 1e-3);
  const std::vector<double> exact = denseSteadyState(chain);
  const SolvedRun run = solve(chain, exact, {"-a", "6"});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.doc["outcome"], "converged");
  // The step test passed, yet the vector is far off: the case to be caught.
  ASSERT_GT(run.true_error, 10 * 1e-6);
  const double estimate = run.doc["error_estimate"].get<double>();
  EXPECT_GT(estimate, run.true_error / 10);
  EXPECT_LT(estimate, run.true_error * 10);
  const double rho = run.doc["convergence_factor"].get<double>();
  EXPECT_GT(rho, 0.9);
  EXPECT_LT(rho, 1.0);
  const std::string& err = run.result.err;
  EXPECT_TRUE(contains(err, "tarvex-iss: warning: the step test passed")) << err;
  char shown[32];
  std::snprintf(shown, sizeof shown, "off by about %.1e", estimate);
  EXPECT_TRUE(contains(err, shown)) << err;
  EXPECT_TRUE(contains(err, "-a ")) << err;
  EXPECT_TRUE(contains(err, "tarvex-iss-mpi -M gmres")) << err;
  // The results file keeps its lines: no word of the estimate there.
  EXPECT_FALSE(contains(run.result.out, "estimate"));
}

// Chains that converge fast: the estimate is about the true error (the
// M/M/1/K queue's closed form 16/31, 8/31, 4/31, 2/31, 1/31), and nothing is
// written on standard error.
TEST(ErrorEstimateRun, FastChainsGetAnEstimateAndNoWarning) {
  const std::vector<double> closed_form = {16 / 31.0, 8 / 31.0, 4 / 31.0, 2 / 31.0, 1 / 31.0};
  for (const std::vector<std::string>& method :
       {std::vector<std::string>{}, std::vector<std::string>{"-j", "-w", "0.8"}}) {
    SCOPED_TRACE(method.empty() ? "sor" : "jacobi");
    const SolvedRun run = solve(mm1k(), closed_form, method);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "");
    const double estimate = run.doc["error_estimate"].get<double>();
    EXPECT_LT(estimate, 10 * 1e-9);
    EXPECT_GT(estimate, run.true_error / 10);
    EXPECT_LT(run.doc["convergence_factor"].get<double>(), 0.9);
  }
}

// Too coarse an accuracy for the size of the chain: 1e-3 is more than 1 %
// of the mean probability 1/1000; the warning names the digits that would do.
TEST(ErrorEstimateRun, AccuracyCoarserThanTheMeanProbabilityIsWarnedOf) {
  const Chain chain = nearlyDecomposable(20, 50, 1.0);
  const SolvedRun run = solve(chain, denseSteadyState(chain), {"-a", "3"});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_TRUE(contains(run.result.err,
                       "is more than 1% of the mean probability 1/n = 1.0e-03 of the 1000 states"))
      << run.result.err;
  EXPECT_TRUE(contains(run.result.err, "more digits help: -a 5")) << run.result.err;
}

// One sweep cannot measure a rate: both numbers are null, and the stalled
// run's hint names GMRES, which runs without mpirun.
TEST(ErrorEstimateRun, StalledRunNamesGmresAndOneSweepHasNoEstimate) {
  const Chain chain = nearlyDecomposable(4, 10, 1e-3);
  const std::vector<double> exact = denseSteadyState(chain);
  const SolvedRun one = solve(chain, exact, {"-m", "1"});
  ASSERT_EQ(one.result.status, 0) << one.result.err;
  EXPECT_TRUE(one.doc["error_estimate"].is_null());
  EXPECT_TRUE(one.doc["convergence_factor"].is_null());
  const SolvedRun few = solve(chain, exact, {"-m", "20"});
  ASSERT_EQ(few.result.status, 0) << few.result.err;
  EXPECT_EQ(few.doc["outcome"], "iteration-limit");
  EXPECT_TRUE(contains(few.result.err, "did not converge after 20 iterations")) << few.result.err;
  EXPECT_TRUE(contains(few.result.err,
                       "GMRES is the usual cure: tarvex-iss-mpi -M gmres with the same options "
                       "(it runs as one process, without mpirun)"))
      << few.result.err;
}

}  // namespace
