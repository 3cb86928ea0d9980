// The program as a process, run on the three-state chain (steady state 8/13,
// 3/13, 2/13) and on small variants of it: exit statuses, messages and what
// options change in the report. Whole-output comparisons are golden cases
// (tests/golden/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ExpectedTexts.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TextCompare.h"

namespace {

using testsupport::fileExists;
using testsupport::maskVolatile;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::writeFile;

// Fixture files live in the source tree; SetUp copies the three-state chain from here into each
// test's fresh temporary directory.
const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";

// Held as std::string so the tests can concatenate them with messages and compare standard output
// and error exactly.
const std::string kUsage = expected::kUsage;
const std::string kHelpHint = expected::kHelpHint;
const std::string kAbsorbing = expected::kAbsorbing;

// Option and value alternate (option at even index, value at the following odd index);
// MissingRequiredOptionPrintsUsageAndWritesNothing relies on that pairing to drop one pair at a
// time. The paths are relative, so they resolve inside the directory run() starts the program in.
std::vector<std::string> requiredOptions() {
  return {"-P", "Proj", "-S", "Study", "-E", "three", "-G", "ssg/", "-s", "solver/"};
}

// Takes the left operand by value, appends the right and returns it, so a test writes
// requiredOptions() + {...} and the added options come after the required ones.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The search resumes one character past each match, so overlapping matches count: "aaa" holds "aa"
// twice.
int countOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// A working directory holding the three-state state space in ssg/ and an
// empty solver directory solver/.
class RunTest : public ::testing::Test {
 protected:
  // Runs before every test on a new TempDir, so copy_file never meets an existing destination;
  // unlike the other suites this one also copies the .parm file.
  void SetUp() override {
    std::filesystem::create_directory(work.file("ssg"));
    std::filesystem::create_directory(work.file("solver"));
    for (const char* suffix : {".arm", ".var", ".pvtype", ".parm"}) {
      std::filesystem::copy_file(kFixtures + "three" + suffix, ssg("three") + suffix);
    }
  }

  std::string ssg(const std::string& name) const { return work.file("ssg/" + name); }
  std::string at(const std::string& name) const { return work.file(name); }
  // The program's working directory is the temporary directory, so result files named in the
  // arguments land there and the tests can read them back with at().
  ProgramResult run(const std::vector<std::string>& args) { return runProgram(work.path(), args); }

  testsupport::TempDir work;
};

// -K names a file in the solver directory, not the working directory; the expected text pins each
// remark's five-space indent and the blank lines that follow the comment block.
TEST_F(RunTest, CommentFileIsReadFromTheSolverDirectory) {
  writeFile(at("solver/notes"), "first remark\nsecond remark\n");
  const ProgramResult r =
      run(requiredOptions() + std::vector<std::string>{"-K", "notes", "-o", "results.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(readFile(at("results.txt"))
                .find("Experiment name: three\nComments:\n     first remark\n     second remark\n"
                      "\n\n\narrival_rate"),
            std::string::npos);
}

TEST_F(RunTest, ProgressLinesEveryVerbosityIterations) {
  struct Case {
    const char* option;
    // Default accuracy takes this chain 11 sweeps; -v4 reports every fourth sweep (4 and 8), and
    // -v12 reports none because the run stops before sweep 12.
    std::vector<int> reported;  // of the 11 Gauss-Seidel sweeps
  };
  const std::vector<Case> cases = {
      {"-v", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"-v4", {4, 8}},
      {"-v12", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const ProgramResult r =
        run(requiredOptions() + std::vector<std::string>{c.option, "-o", "results.txt"});
    EXPECT_EQ(r.status, 0);
    const std::string results = readFile(at("results.txt"));
    // Counting both lines, besides finding each expected sweep, fails the case if any extra sweep
    // is reported.
    EXPECT_EQ(countOf(results, "Iteration number "), static_cast<int>(c.reported.size()));
    EXPECT_EQ(countOf(results, "\nMaximum Difference = "), static_cast<int>(c.reported.size()));
    for (int n : c.reported) {
      EXPECT_NE(results.find("Iteration number " + std::to_string(n) +
                             " completed.\nMaximum Difference = "),
                std::string::npos)
          << n;
    }
  }
}

TEST_F(RunTest, ReportLinesForIterationOptions) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      // One sweep from the uniform start: the largest change is that of state
      // 0, from 1/3 to (2/3 + 4/3) / 1.75 = 8/7, i.e. 17/21.
      {{"-m", "1"},
       {"Max iterations: 1\n", "Solution did not converge in 1 iterations.\n",
        "Maximum difference: 8.095238e-01\n"}},
      // A limit of 0 still does one sweep, whose change (17/21) is far
      // above the accuracy: not converged.
      {{"-m", "0"}, {"Max iterations: 0\n", "Solution did not converge in 1 iterations.\n"}},
      {{"-a", "20"}, {"Accuracy: 1.110223e-16\n", "Solution converged in "}},
      {{"-a", "3", "-w", "1.25"}, {"Accuracy: 1.000000e-03\n", "Weight: 1.250000\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const ProgramResult r =
        run(requiredOptions() + c.options + std::vector<std::string>{"-o", "results.txt"});
    EXPECT_EQ(r.status, 0);
    const std::string results = readFile(at("results.txt"));
    for (const std::string& line : c.lines) EXPECT_NE(results.find(line), std::string::npos) << line;
  }
}

// Weight 2.5 is over-relaxed past the point of convergence for both Gauss-Seidel and Jacobi (-j);
// the run still closes normally with status 0, says "divergent" exactly once, never "converge",
// and writes the Finished line.
TEST_F(RunTest, BlowingUpIterationIsReportedAsDivergent) {
  for (const std::vector<std::string>& method : {std::vector<std::string>{},
                                                 std::vector<std::string>{"-j"}}) {
    SCOPED_TRACE(::testing::PrintToString(method));
    const ProgramResult r = run(requiredOptions() + method +
                                std::vector<std::string>{"-o", "results.txt", "-w", "2.5"});
    EXPECT_EQ(r.status, 0);
    const std::string results = readFile(at("results.txt"));
    EXPECT_EQ(countOf(results, "Solution is divergent in "), 1);
    EXPECT_EQ(results.find("converge"), std::string::npos);
    EXPECT_NE(results.find("Finished: "), std::string::npos);
  }
  // Gauss-Seidel with weight 2.5: the first sweep that leaves no finite
  // component is sweep 1103, and its largest change is 0.
  const ProgramResult r =
      run(requiredOptions() + std::vector<std::string>{"-o", "results.txt", "-w", "2.5"});
  EXPECT_NE(readFile(at("results.txt"))
                .find("Solution is divergent in 1103 iterations.\nMaximum difference: "
                      "0.000000e+00\n"),
            std::string::npos);
}

TEST_F(RunTest, MissingRequiredOptionPrintsUsageAndWritesNothing) {
  // Checked before the state space is loaded: without -G or -E the files are
  // not looked for at all.
  const std::vector<std::string> all = requiredOptions();
  // Five required options give five runs, each missing exactly one; -o, -d and -O are added to
  // show that no output file, nor the CSV named after results.txt, is created when the check
  // fails.
  for (std::size_t i = 0; i < all.size(); i += 2) {
    SCOPED_TRACE(all[i]);
    std::vector<std::string> args;
    for (std::size_t j = 0; j < all.size(); j += 2) {
      if (j != i) args.insert(args.end(), {all[j], all[j + 1]});
    }
    args.insert(args.end(), {"-o", "results.txt", "-d", "debug.txt", "-O", "occ.txt"});
    const ProgramResult r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tarvex-iss: missing required option " + all[i] + "\n" + kUsage + kHelpHint);
    for (const char* name : {"results.txt", "results.csv", "debug.txt", "occ.txt"}) {
      EXPECT_FALSE(fileExists(at(name))) << name;
    }
  }
  // With every required option absent, all five are named in one line, in the order of
  // requiredOptions().
  const ProgramResult none = run({"-o", "results.txt"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "tarvex-iss: missing required options -P, -S, -E, -G, -s\n" + kUsage + kHelpHint);
}

// Empty values for -E and -G pass the presence check, so this is not a missing-option error: the
// reason goes to standard output and the usage to standard error without the --help hint.
TEST_F(RunTest, EmptyStateSpaceNamesPrintUsage) {
  const ProgramResult r = run({"-P", "Proj", "-S", "Study", "-E", "", "-G", "", "-s", "solver/",
                               "-o", "results.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected::kNoStateSpaceName);
  EXPECT_EQ(r.err, kUsage);
  EXPECT_FALSE(fileExists(at("results.txt")));
}

TEST_F(RunTest, ModelWithDeterministicActivitiesIsRefused) {
  // An empty .det file is enough to refuse the model, and the refusal comes before any results
  // file is opened.
  writeFile(ssg("three.det"), "");
  const ProgramResult r = run(requiredOptions() + std::vector<std::string>{"-o", "results.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected::kDeterministic);
  EXPECT_FALSE(fileExists(at("results.txt")));
}

TEST_F(RunTest, CorruptStateSpaceEndsTheRunOnStandardError) {
  writeFile(ssg("three.arm"), "1 3\n1 2 0.5 3 x 0\n2 1 2.0 0\n3 1 4.0 0\n");
  const ProgramResult r = run(requiredOptions() + std::vector<std::string>{"-o", "results.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(expected::kArmCorrupt) +
                       "  in ssg/three.arm, line 2, at \"x\": expected a finite rate that is not "
                       "negative\n");
  EXPECT_FALSE(fileExists(at("results.txt")));
}

TEST_F(RunTest, AbsorbingStateEndsWithStatusOneAfterClosingTheRun) {
  // State 3 has no outgoing transition.
  writeFile(ssg("three.arm"), "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 0\n");
  // Pre-existing files mark what an aborted run must leave alone; results.csv is the name derived
  // from -o results.txt.
  writeFile(at("occ.txt"), "previous run\n");
  writeFile(at("results.csv"), "previous run\n");
  writeFile(at("vec.txt"), "previous run\n");
  const ProgramResult r = run(requiredOptions() + std::vector<std::string>{
                                  "-o", "results.txt", "-O", "occ.txt", "-V", "vec.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kAbsorbing);
  const std::string results = readFile(at("results.txt"));
  // The results file is still closed with its Finished line, right after the same absorbing-state
  // message that standard output gets, and holds no solution or reward section.
  EXPECT_NE(results.find("Matrix diagonalization off.\n\n" + kAbsorbing + "Finished: "),
            std::string::npos);
  EXPECT_EQ(results.find("Solution"), std::string::npos);
  EXPECT_EQ(results.find("Performance variable"), std::string::npos);
  // Without results the previous state-occupancy, vector and CSV files stay.
  EXPECT_EQ(readFile(at("occ.txt")), "previous run\n");
  EXPECT_EQ(readFile(at("vec.txt")), "previous run\n");
  EXPECT_EQ(readFile(at("results.csv")), "previous run\n");
}

// A missing directory is refused before loading (NewcomerCommandLineTest);
// a name that is taken by a directory fails when the file is opened, with
// the usual message and, on standard error, the name and the reason.
TEST_F(RunTest, FileThatCannotBeWrittenIsFatal) {
  // -o taken.txt opens fine, but the CSV name derived from it, taken.csv, is a directory, so that
  // case fails on the CSV file instead.
  std::filesystem::create_directory(at("taken.csv"));  // the CSV name is a directory
  std::filesystem::create_directory(at("dir"));
  struct Case {
    std::vector<std::string> options;
    std::string tail;  // standard output ends with it
    std::string named;  // the file standard error names
  };
  const std::vector<Case> cases = {
      {{"-o", "dir"}, expected::kOutputFileEnd, "dir"},
      {{"-o", "taken.txt"}, expected::kCsvFileEnd, "taken.csv"},
      {{"-d", "dir"}, expected::kDebugFileEnd, "dir"},
      {{"-O", "dir"}, expected::kOccupancyFileEnd, "dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const ProgramResult r = run(requiredOptions() + c.options);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't open '" + c.named + "': " + std::strerror(EISDIR) + "\n"),
              std::string::npos)
        << r.err;
    // Without -o the banner goes to standard output before the state-occupancy
    // file is opened.
    ASSERT_GE(r.out.size(), c.tail.size()) << r.out;
    // Each failure ends standard output with the usual message for its file kind, and no solution
    // is printed before it.
    EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail);
    EXPECT_EQ(r.out.find("Solution"), std::string::npos);
  }
}

// The bundled example against its closed form: pi_k proportional to the
// product over j < k of (8 - j) * 0.1 / (0.5 * min(j + 1, 2)).
TEST(ExampleTest, MachineRepairMatchesClosedForm) {
  // pi[0] = 1 and each next term multiplies by (8 - j) * 0.1 / (0.5 * min(j + 1, 2)): pi[1] = 0.8
  // / 0.5 = 1.6, pi[2] = 1.6 * 0.7 / 1.0 = 1.12, and so on for nine terms.
  std::vector<double> pi{1.0};
  for (int j = 0; j < 8; ++j) pi.push_back(pi.back() * (8 - j) * 0.1 / (0.5 * std::min(j + 1, 2)));
  double total = 0;
  for (double p : pi) total += p;
  double working = 0;
  // Dividing by the total turns the terms into probabilities; working weights state k by 8 - k,
  // the expected value of the "working" variable.
  for (int k = 0; k <= 8; ++k) {
    pi[k] /= total;
    working += (8 - k) * pi[k];
  }

  testsupport::TempDir work;
  const std::string example = std::string(TARVEX_SOURCE_DIR) + "/examples/machine_repair/";
  // -s is the temporary directory itself, so the -K file must be copied there to be found, as in
  // CommentFileIsReadFromTheSolverDirectory.
  std::filesystem::copy_file(example + "comments.txt", work.file("comments.txt"));
  const ProgramResult r = runProgram(
      work.path(), {"-P", "examples", "-S", "machine_repair", "-E", "machine_repair", "-G", example,
                    "-s", work.path() + "/", "-K", "comments.txt", "-o", "results.txt", "-O",
                    "occupancy.txt"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  std::istringstream occupancy(readFile(work.file("occupancy.txt")));
  std::string line;
  // The first three lines of the occupancy file are headers; each later line reads as state,
  // comma, probability, with states numbered from 0.
  for (int skip = 0; skip < 3; ++skip) std::getline(occupancy, line);
  for (int k = 0; k <= 8; ++k) {
    int state = -1;
    char comma = 0;
    double p = -1;
    ASSERT_TRUE(occupancy >> state >> comma >> p) << k;
    EXPECT_EQ(state, k);
    EXPECT_NEAR(p, pi[k], 1e-6) << k;
  }
  const std::string results = readFile(work.file("results.txt"));
  const std::string mean = "Performance variable :  working\nMean                 :  ";
  const std::size_t at = results.find(mean);
  ASSERT_NE(at, std::string::npos);
  // The mean is compared with a relative tolerance of 1e-6, since it is a sum of eight-scaled
  // probabilities rather than a single one.
  EXPECT_NEAR(std::stod(results.substr(at + mean.size())), working, 1e-6 * working);
  EXPECT_NE(results.find("Comments:\n     Machine-repair model"), std::string::npos);
  EXPECT_NE(results.find("    num_machines  = 8\n"), std::string::npos);
}

}  // namespace
