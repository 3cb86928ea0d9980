// The contraction factor and the error estimate from the kept changes, and
// the warning and hints built from them, on sequences whose rate is known.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "solver/DifferenceHistory.h"
#include "solver/ErrorEstimate.h"
#include "solver/RunEndHints.h"

namespace {

DifferenceHistory historyOf(const std::vector<double>& changes) {
  DifferenceHistory h;
  for (double d : changes) h.push(d);
  return h;
}

// d_m = c · rho^m, optionally times a factor that repeats with `period`
// (an oscillating iteration).
std::vector<double> decaying(int count, double rho, std::vector<double> pattern = {1.0}) {
  std::vector<double> d;
  for (int m = 0; m < count; ++m) {
    d.push_back(1e-3 * std::pow(rho, m) * pattern[static_cast<std::size_t>(m) % pattern.size()]);
  }
  return d;
}

TEST(ErrorEstimateTest, FactorAndErrorFromTheKeptChanges) {
  struct Case {
    const char* name;
    std::vector<double> changes;
    double rho;  // NaN: absent
    // Exact for a steady decay; for an oscillation the largest change of a
    // block of eight sweeps falls at a place in the block that depends on
    // the phase, which shifts the measured rate a little.
    double tolerance = 1e-9;
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"steady decay", decaying(200, 0.99), 0.99},
      {"short run", decaying(3, 0.5), 0.5},
      // Period 2 and 3, amplitude varying by a factor 5: blocks of eight
      // sweeps hold whole periods, so the rate is the envelope's.
      {"period two", decaying(300, 0.995, {1.0, 0.2}), 0.995},
      {"period three", decaying(300, 0.98, {0.2, 1.0, 0.5}), 0.98, 2e-3},
      {"one sweep", {1e-3}, none},
      {"no change", {1e-3, 0.0}, 0.0},
      {"older changes zero", {0.0, 0.0, 1e-9}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ErrorEstimate e = estimateError(historyOf(c.changes), 2e-6);
    if (std::isnan(c.rho)) {
      EXPECT_FALSE(e.convergence_factor.has_value());
      EXPECT_FALSE(e.error.has_value());
      continue;
    }
    ASSERT_TRUE(e.convergence_factor.has_value());
    EXPECT_NEAR(*e.convergence_factor, c.rho, c.tolerance);
    ASSERT_TRUE(e.error.has_value());
    // change · rho / (1 - rho); a fixed point has no error at all.
    const double expected = c.rho == 0 ? 0.0 : 2e-6 * c.rho / (1 - c.rho);
    EXPECT_NEAR(*e.error, expected, expected * c.tolerance / (1 - c.rho) + 1e-300);
  }
}

TEST(ErrorEstimateTest, ChangesThatDoNotFallOrAreNotMeasuredGiveNoError) {
  const ErrorEstimate growing = estimateError(historyOf({1e-3, 2e-3, 4e-3}), 1e-6);
  ASSERT_TRUE(growing.convergence_factor.has_value());
  EXPECT_GE(*growing.convergence_factor, 1.0);
  EXPECT_FALSE(growing.error.has_value());
  const ErrorEstimate unmeasured = estimateError(historyOf(decaying(50, 0.9)), std::nullopt);
  EXPECT_TRUE(unmeasured.convergence_factor.has_value());
  EXPECT_FALSE(unmeasured.error.has_value());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(estimateError(historyOf({1e-3, nan}), 1e-6).convergence_factor.has_value());
}

// The ring keeps the newest values once it has wrapped.
TEST(ErrorEstimateTest, HistoryKeepsTheNewestChanges) {
  DifferenceHistory h;
  for (int m = 1; m <= 3 * DifferenceHistory::kCapacity + 5; ++m) h.push(m);
  ASSERT_EQ(h.size(), DifferenceHistory::kCapacity);
  EXPECT_EQ(h.fromEnd(0), 3 * DifferenceHistory::kCapacity + 5);
  EXPECT_EQ(h.fromEnd(DifferenceHistory::kCapacity - 1), 2 * DifferenceHistory::kCapacity + 6);
  EXPECT_EQ(lastChanges(h).size(), 5u);
  EXPECT_EQ(lastChanges(h).back(), 3 * DifferenceHistory::kCapacity + 5);
}

// A change of scale alone is no change of the normalised vector.
TEST(ErrorEstimateTest, NormalisedChangeIgnoresTheScale) {
  const std::vector<double> before = {0.5, 0.25, 0.25};
  const std::vector<double> scaled = {2.0, 1.0, 1.0};
  EXPECT_EQ(normalisedChange(before.data(), scaled.data(), 3), 0.0);
  const std::vector<double> moved = {1.0, 1.0, 2.0};  // (1/4, 1/4, 1/2)
  EXPECT_DOUBLE_EQ(normalisedChange(before.data(), moved.data(), 3), 0.25);
  const std::vector<double> zero = {0.0, 0.0, 0.0};
  EXPECT_TRUE(std::isnan(normalisedChange(before.data(), zero.data(), 3)));
}

RunEndFacts converged(const std::string& method, double accuracy, long long states,
                      std::optional<double> error, std::optional<double> rho) {
  RunEndFacts f;
  f.program = "tarvex-iss";
  f.method = method;
  f.accuracy = accuracy;
  f.states = states;
  f.iterations = 100;
  f.estimate.error = error;
  f.estimate.convergence_factor = rho;
  return f;
}

TEST(ErrorEstimateTest, WarningOnlyWhenTheStepTestMayMislead) {
  struct Case {
    const char* name;
    RunEndFacts facts;
    std::vector<std::string> pieces;  // empty: no warning
  };
  const std::vector<Case> cases = {
      {"fast", converged("sor", 1e-9, 1000, 5e-10, 0.4), {}},
      {"ten times is still trusted", converged("sor", 1e-9, 1000, 1e-8, 0.9), {}},
      {"slow",
       converged("sor", 1e-6, 1000, 3e-4, 0.999),
       {"tarvex-iss: warning: the step test passed (largest change at most 1.0e-06)",
        "by a factor 0.999000 a sweep", "off by about 3.0e-04 (an estimate, not a bound)",
        // ln 10 / -ln 0.999 = 2301.4
        "more digits help: -a 9 or more (each digit takes about 2301 sweeps",
        "tarvex-iss-mpi -M gmres"}},
      {"changes that did not fall",
       converged("jacobi", 1e-9, 10, std::nullopt, 1.0),
       {"the changes did not fall over the last sweeps"}},
      {"coarse for 5e7 states",
       converged("sor", 1e-9, 50000000, 1e-10, 0.5),
       {"the accuracy 1.0e-09 is more than 1% of the mean probability 1/n = 2.0e-08 of the "
        "50000000 states",
        "more digits help: -a 10"}},
      // A Krylov run has no contraction factor; only the accuracy counts,
      // and GMRES is not offered to a run that used it.
      {"krylov fine", converged("gmres", 1e-9, 1000, std::nullopt, std::nullopt), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = accuracyWarning(c.facts);
    if (c.pieces.empty()) {
      EXPECT_EQ(text, "");
      continue;
    }
    for (const std::string& piece : c.pieces) {
      EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    }
  }
  RunEndFacts krylov = converged("bicgstab", 1e-3, 1000, std::nullopt, std::nullopt);
  EXPECT_EQ(accuracyWarning(krylov).find("gmres"), std::string::npos);
  RunEndFacts stalled = converged("sor", 1e-6, 1000, 3e-4, 0.999);
  stalled.outcome = IterationOutcome::IterationLimit;
  EXPECT_EQ(accuracyWarning(stalled), "");
}

TEST(ErrorEstimateTest, KrylovStallNamesPetscsReason) {
  RunEndFacts f = converged("bicgstab", 1e-9, 1000, std::nullopt, std::nullopt);
  f.program = "tarvex-iss-mpi";
  f.outcome = IterationOutcome::Divergent;
  f.iterations = 2;
  f.krylov_reason = "KSP_DIVERGED_BREAKDOWN";
  f.relative_residual = 0.0714;
  const std::string text = stallHint(f);
  EXPECT_NE(text.find("tarvex-iss-mpi: the bicgstab solve ended without converging after 2 "
                      "iterations: PETSc's reason KSP_DIVERGED_BREAKDOWN, relative residual "
                      "7.140e-02 (accuracy 1.0e-09)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("-M gmres"), std::string::npos) << text;
}

}  // namespace
