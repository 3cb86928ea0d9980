// What the solver factory and the solvers' own scans make of a command line,
// and the small numerical helpers of the driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SolverTestSupport.h"
#include "solver/ISSSolver.h"
#include "solver/IntegerPower.h"
#include "solver/RelaxationStep.h"
#include "support/ExpectedTexts.h"
#include "support/RunEndCapture.h"

namespace {

using testsupport::catchRunEnd;
using testsupport::RunEndOutcome;

std::unique_ptr<ISSSolver> scan(std::vector<std::string> options) {
  Argv args{"tarvex-iss"};
  for (const std::string& word : options) args.add(word);
  BaseStateLevelSolver* solver =
      BaseStateLevelSolver::createStateLevelSolver(nullptr, args.argc(), args.argv());
  return std::unique_ptr<ISSSolver>(dynamic_cast<ISSSolver*>(solver));
}

double tenToMinus(int n) {
  double x = 1.0;
  for (int i = 0; i < n; ++i) x /= 10.0;
  return x;
}

TEST(SolverFactoryTest, JacobiOnlyWithJAnywhere) {
  struct Case {
    std::vector<std::string> options;
    const char* solver;
  };
  const std::vector<Case> cases = {
      {{"-P", "p", "-E", "e"}, "sor"},
      {{"-j", "-P", "p"}, "jacobi"},
      {{"-P", "p", "-j"}, "jacobi"},
      {{"-P", "p", "-cj", "-E", "e"}, "jacobi"},
      {{"-j", "-j"}, "jacobi"},
      {{"-P", "j"}, "sor"},  // a value, not an option
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    EXPECT_STREQ(scan(c.options)->solver_name, c.solver);
  }
}

TEST(SolverOptionsTest, CommonOptionsAreCopiedAndLastOneWins) {
  auto s = scan({"-P", "p1", "-S", "st", "-E", "ex", "-G", "g/", "-s", "sd/", "-d", "dbg",
                 "-K", "c.txt", "-O", "occ", "-P", "p2", "-a", "5", "-w", "0.5", "-m", "0",
                 "-c"});
  EXPECT_STREQ(s->project_name, "p2");
  EXPECT_STREQ(s->study_name, "st");
  EXPECT_STREQ(s->experiment_name, "ex");
  EXPECT_STREQ(s->ssg_path, "g/");
  EXPECT_STREQ(s->solver_path, "sd/");
  EXPECT_TRUE(s->debug_enabled);
  EXPECT_STREQ(s->debug_filename, "dbg");
  EXPECT_EQ(s->comment_filename, "c.txt");  // the -s directory is put in front by initialize
  EXPECT_TRUE(s->state_prob_enabled);
  EXPECT_STREQ(s->state_prob_filename, "occ");
  EXPECT_FALSE(s->output_enabled);
  EXPECT_EQ(s->accuracy, tenToMinus(5));
  EXPECT_EQ(s->weight, 0.5);
  EXPECT_EQ(s->maxiter, 0);
  EXPECT_TRUE(s->complementary_cdf);
}

TEST(SolverOptionsTest, Defaults) {
  auto s = scan({});
  EXPECT_EQ(s->accuracy, 1e-9);
  EXPECT_EQ(s->weight, 1.0);
  EXPECT_EQ(s->maxiter, 300000);
  EXPECT_FALSE(s->complementary_cdf);
  EXPECT_EQ(s->verbosity, 0);
  EXPECT_EQ(s->project_name, nullptr);
  EXPECT_EQ(s->output_filename, nullptr);
}

TEST(SolverOptionsTest, CommaSeparatedNameNeverEqualsTheResultsName) {
  struct Case {
    const char* output;
    const char* csv;
  };
  const std::vector<Case> cases = {
      {"out.txt", "out.csv"},
      {"dir/run.txt.bak", "dir/run.csv"},  // everything after ".txt" is dropped
      {"a.txt.b.txt", "a.csv"},            // the first ".txt" counts
      {"results", "results.csv"},
      {"results.csv", "results.csv.csv"},
      // Only the file's own name counts, never a directory above it.
      {"out.txt.d/results.txt", "out.txt.d/results.csv"},
      {"runs.txt/results", "runs.txt/results.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    auto s = scan({"-o", c.output});
    EXPECT_TRUE(s->output_enabled);
    EXPECT_STREQ(s->output_filename, c.output);
    EXPECT_STREQ(s->csv_filename, c.csv);
  }
}

TEST(SolverOptionsTest, Verbosity) {
  struct Case {
    std::vector<std::string> options;
    int verbosity;
  };
  const std::vector<Case> cases = {
      {{"-v"}, 1},
      {{"-v5"}, 5},
      {{"-v5", "-v0"}, 0},
      {{"-v3", "-vx"}, 3},  // not a number: the earlier value stays
      {{"-v", "7"}, 1},     // the value must be glued to the letter
      // Outside int's range: clamped, as for -m, never wrapped.
      {{"-v99999999999"}, std::numeric_limits<int>::max()},
      {{"-v-99999999999"}, std::numeric_limits<int>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    EXPECT_EQ(scan(c.options)->verbosity, c.verbosity);
  }
}

TEST(SolverOptionsTest, AccuracyDigits) {
  struct Case {
    const char* value;
    double accuracy;
  };
  const std::vector<Case> cases = {
      {"3", tenToMinus(3)},
      {"1", tenToMinus(1)},
      {"20", tenToMinus(20)},  // raised to the machine precision only by initialize
      {"+4", tenToMinus(4)},
      // 10^-32767 is far outside double's range; larger counts are clamped there.
      {"99999999999", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(scan({"-a", c.value})->accuracy, c.accuracy);
  }
}

TEST(SolverOptionsTest, IterationLimitOutsideIntRangeIsClamped) {
  EXPECT_EQ(scan({"-m", "99999999999"})->maxiter, std::numeric_limits<int>::max());
  EXPECT_EQ(scan({"-m", "-99999999999"})->maxiter, std::numeric_limits<int>::min());
  EXPECT_EQ(scan({"-m", "0"})->maxiter, 0);
}

// A value that is not entirely one acceptable number ends the run with a
// message naming the option and the word, then the usage text.
TEST(SolverOptionsTest, ValuesThatAreNotOneAcceptableNumberAreRefused) {
  struct Case {
    const char* option;
    const char* value;
  };
  const std::vector<Case> cases = {
      {"-a", "1e-12"}, {"-a", "0"},    {"-a", "-3"},    {"-a", "x"},   {"-a", ""},
      {"-a", "12x"},   {"-a", " 12"},  {"-w", "0"},     {"-w", "-1"},  {"-w", "nan"},
      {"-w", "inf"},   {"-w", "1.2.3"}, {"-w", ""},     {"-m", "5000x"}, {"-m", "1e3"},
      {"-m", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " '" + c.value + "'");
    const RunEndOutcome outcome = catchRunEnd([&] { scan({c.option, c.value}); });
    EXPECT_TRUE(outcome.ended) << "accepted";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.stream, stderr);
    EXPECT_EQ(outcome.where, "");
    const std::string first_line = outcome.text.substr(0, outcome.text.find('\n'));
    EXPECT_NE(first_line.find(std::string("option ") + c.option + " '" + c.value + "'"),
              std::string::npos)
        << first_line;
    EXPECT_NE(outcome.text.find(expected::kUsageStart), std::string::npos);
  }
}

// What initialize does when it cannot start the run: the text for the
// stream it belongs to and the exit status, before any file is created by
// the failing step.
TEST(SolverEndTest, InitializeEndsTheRunWithItsMessage) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.file("taken.csv"));  // the CSV name is a directory
  MemoryStateLevel level(2, {{0, 1, 2.0}, {1, 0, 3.0}});
  struct Case {
    std::vector<std::string> options;
    bool with_level;
    FILE* stream;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"-S", "s", "-E", "e", "-G", "g/", "-s", "s/"}, true, stderr, expected::kUsage},
      {{"-P", "p", "-S", "s", "-E", "e", "-G", "g/", "-s", "s/"}, false, stderr, expected::kUsage},
      {{"-P", "p", "-S", "s", "-E", "e", "-G", "g/", "-s", "s/", "-o", dir.file("no/r.txt")},
       true, stdout, expected::kOutputFileEnd},
      {{"-P", "p", "-S", "s", "-E", "e", "-G", "g/", "-s", "s/", "-o", dir.file("taken.txt")},
       true, stdout, expected::kCsvFileEnd},
      {{"-P", "p", "-S", "s", "-E", "e", "-G", "g/", "-s", "s/", "-d", dir.file("no/d.txt")},
       true, stdout, expected::kDebugFileEnd},
      {{"-P", "p", "-S", "s", "-E", "e", "-G", "g/", "-s", "s/", "-o", dir.file("r.txt"), "-O",
        dir.file("no/occ.txt")},
       true, stdout, expected::kOccupancyFileEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    Argv args{"tarvex-iss"};
    for (const std::string& word : c.options) args.add(word);
    std::unique_ptr<BaseStateLevelSolver> solver(BaseStateLevelSolver::createStateLevelSolver(
        c.with_level ? &level : nullptr, args.argc(), args.argv()));
    const RunEndOutcome outcome = catchRunEnd([&] { solver->initialize(); });
    EXPECT_TRUE(outcome.ended) << "the run went on";
    EXPECT_EQ(outcome.stream, c.stream);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.where, "");
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST(SolverNumericsTest, MachineEpsilonIsTwoToTheMinus53) {
  EXPECT_EQ(BaseStateLevelSolver::machine_epsilon, std::ldexp(1.0, -53));
  EXPECT_EQ(BaseStateLevelSolver::comp_eps(), std::ldexp(1.0, -53));
}

TEST(SolverNumericsTest, PortPow) {
  EXPECT_EQ(port_pow(2.0, 10), 1024.0);
  EXPECT_EQ(port_pow(7.5, 0), 1.0);
  EXPECT_EQ(port_pow(2.0, -3), 0.125);
  EXPECT_EQ(port_pow(0.5, -2), 4.0);
  EXPECT_EQ(port_pow(10.0, -2), 1.0 / 10.0 / 10.0);
}

TEST(SolverNumericsTest, VnormIsTheLargestMagnitudeButAtLeast1em11) {
  auto s = scan({});
  double values[] = {0.25, -3.0, 2.0};
  s->solution_vector = values;
  s->num_states = 3;
  EXPECT_EQ(s->vnorm(), 3.0);
  values[1] = 1e-12;
  values[0] = values[2] = 0;
  EXPECT_EQ(s->vnorm(), 1e-11);
  s->num_states = 0;
  EXPECT_EQ(s->vnorm(), 1e-11);
  s->solution_vector = nullptr;
}

TEST(SolverNumericsTest, OutcomeIsDecidedFromTheLastChange) {
  struct Case {
    const char* what;
    int iterations;
    double max_diff;
    double divergence_norm;
    bool non_finite;
    IterationOutcome outcome;
  };
  // accuracy 1e-9 (the loop ran until the limit of 10, or stopped early)
  const std::vector<Case> cases = {
      {"converged early", 4, 1e-10, 0, false, IterationOutcome::Converged},
      // A limit of 0 or below stops after one sweep: its change decides.
      {"one sweep under a limit of 0, change above", 1, 2e-9, 0, false,
       IterationOutcome::IterationLimit},
      {"one sweep under a limit of 0, change at the accuracy", 1, 1e-9, 0, false,
       IterationOutcome::Converged},
      {"converged on the last sweep", 10, 1e-9, 0, false, IterationOutcome::Converged},
      {"limit reached", 10, 2e-9, 0, false, IterationOutcome::IterationLimit},
      {"limit wins over a large norm", 10, 2e-9, 1.7e300, false, IterationOutcome::IterationLimit},
      {"large norm", 4, 1e-10, 1.7e300, false, IterationOutcome::Divergent},
      {"norm just below the bound", 4, 1e-10, 1.6999999e300, false, IterationOutcome::Converged},
      {"non-finite iterate", 4, 0, 0, true, IterationOutcome::Divergent},
      {"non-finite iterate at the limit", 10, 2e-9, 0, true, IterationOutcome::Divergent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SweepRecord record{c.iterations, c.max_diff, c.divergence_norm, c.non_finite};
    EXPECT_EQ(decideOutcome(record, 1e-9), c.outcome);
  }
}

TEST(SolverNumericsTest, SweepingStopsAtAccuracyLimitOrNonFiniteIterate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int iterations;
    double max_diff;
    bool non_finite;
    bool more;
  };
  // accuracy 1e-9, maxiter 10
  const std::vector<Case> cases = {
      {"change above the accuracy", 4, 2e-9, false, true},
      {"change equal to the accuracy", 4, 1e-9, false, false},
      {"limit reached", 10, 2e-9, false, false},
      {"non-finite iterate", 4, 2e-9, true, false},
      {"NaN change", 4, nan, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SweepRecord record{c.iterations, c.max_diff, 0, c.non_finite};
    EXPECT_EQ(continueSweeping(record, 1e-9, 10), c.more);
  }
}

// Every update goes through one step: (-w * sum) * d + (1 - w) * old, the
// largest change so far and the watch for values that are not finite.
TEST(SolverNumericsTest, RelaxationStepUpdatesAndMeasures) {
  RelaxationStep step(1.5, -0.5);
  // (-1.5 * 2) * -0.25 + -0.5 * 1 = 0.75 - 0.5 = 0.25
  EXPECT_EQ(step.relax(1.0, 2.0, -0.25), 0.25);
  EXPECT_EQ(step.largestChange(), 0.75);
  // (-1.5 * -4) * 0.5 + -0.5 * 0.5 = 3 - 0.25 = 2.75; change 2.25
  EXPECT_EQ(step.relax(0.5, -4.0, 0.5), 2.75);
  EXPECT_EQ(step.largestChange(), 2.25);
  // A smaller change leaves the largest one.
  EXPECT_EQ(step.relax(0.0, 0.0, 1.0), 0.0);
  EXPECT_EQ(step.largestChange(), 2.25);
  EXPECT_FALSE(step.nonFinite());
  step.relax(1.0, std::numeric_limits<double>::infinity(), -1.0);
  EXPECT_TRUE(step.nonFinite());
  // The order of the operations shows in the last bit: with w = 0.1 the
  // product (-w * sum) * d differs from -w * (sum * d) for these values.
  RelaxationStep ordered(0.1, 0.9);
  const double sum = 7.0;
  const double d = 1.0 / 3.0;
  ASSERT_NE((-0.1 * sum) * d, -0.1 * (sum * d));
  EXPECT_EQ(ordered.relax(0.0, sum, d), (-0.1 * sum) * d + 0.9 * 0.0);
}

}  // namespace
