// The command line as a user types it, against the real program on the
// three-state chain (steady state 8/13, 3/13, 2/13): misreadings refused
// before loading, warnings and notes, help and version, the hint after a run
// that did not converge, the progress line on a terminal, refused reducible
// chains and the JSON export read back against the text results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/ExpectedTexts.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::fileExists;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::writeFile;

using Words = std::vector<std::string>;

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";

Words operator+(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(work.file("ssg"));
    std::filesystem::create_directory(work.file("solver"));
    for (const char* suffix : {".arm", ".var", ".pvtype"}) {
      std::filesystem::copy_file(kFixtures + "three" + suffix, work.file("ssg/three") + suffix);
    }
  }

  static Words required(const std::string& experiment = "three") {
    return {"-P", "Proj", "-S", "Study", "-E", experiment, "-G", "ssg/", "-s", "solver/"};
  }
  ProgramResult run(const Words& args) { return runProgram(work.path(), args); }
  std::string at(const std::string& name) const { return work.file(name); }

  testsupport::TempDir work;
};

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// Each row: the words added to the required options (or the whole command
// line), the exit status, the words standard error must contain, and whether
// the run got as far as writing its results.
TEST_F(CommandLineTest, CommandLinesAndWhatTheyEndIn) {
  struct Case {
    Words words;
    bool with_required;
    int status;
    Words in_stderr;
    bool results_written;
  };
  const std::vector<Case> cases = {
      // Values that are not entirely one acceptable number: refused before loading.
      {{"-a", "1e-12"}, true, 1, {"-a", "'1e-12'", "-a 12", "Options:\n"}, false},
      {{"-a", "0"}, true, 1, {"-a", "'0'", "at least 1"}, false},
      {{"-a", "-3"}, true, 1, {"-a", "'-3'", "at least 1"}, false},
      {{"-w", "0"}, true, 1, {"-w", "'0'", "above 0"}, false},
      {{"-w", "-1"}, true, 1, {"-w", "'-1'"}, false},
      {{"-w", "nan"}, true, 1, {"-w", "'nan'", "finite"}, false},
      {{"-m", "5000x"}, true, 1, {"-m", "'5000x'"}, false},
      {{"-w", "1.2.3"}, true, 1, {"-w", "'1.2.3'"}, false},
      // "-maxiters 5000": -m takes the rest of the word, which is no number.
      {{"-maxiters", "5000"}, true, 1, {"-m", "'axiters'"}, false},
      // Words that only look like long options.
      {{"--jacobi"}, true, 1, {"unknown option '--jacobi'", "Options:\n"}, false},
      {{"--output", "r.txt"}, true, 1, {"unknown option '--output'"}, false},
      // A missing required option is named, before anything is loaded.
      {{"-P", "p", "-E", "none", "-G", "missing/", "-s", "solver/"}, false, 1,
       {"missing required option -S\n", "Options:\n"}, false},
      // A letter no component knows: the rest of its word would be read as
      // other options and their values, so it is refused.
      {{"-q"}, true, 1, {"unknown option letter -q in '-q'"}, false},
      {{"-epsilon", "1e-12", "-s", "solver/"}, true, 1,
       {"unknown option letters -e, -p in '-epsilon'", "-s the value 'ilon'"},
       false},
      // Accepted with a word on standard error.
      {{"-w", "2"}, true, 0, {"warning: -w 2:", "diverges"}, true},
      {{"-m"}, true, 0, {"option -m at the end has no value"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    std::filesystem::remove(at("results.txt"));
    // The row's words come last, so that a value-taking letter can end the line.
    const Words args = (c.with_required ? required() : Words{}) + Words{"-o", "results.txt"} + c.words;
    const ProgramResult r = run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& word : c.in_stderr) EXPECT_TRUE(contains(r.err, word)) << word << "\n" << r.err;
    EXPECT_EQ(fileExists(at("results.txt")), c.results_written);
  }
}

TEST_F(CommandLineTest, IterationLimitOfZeroIsNotReportedAsConverged) {
  const ProgramResult r = run(required() + Words{"-m", "0", "-o", "results.txt"});
  EXPECT_EQ(r.status, 0);
  // One sweep; its largest change is that of state 0, from 1/3 to 8/7.
  const std::string results = readFile(at("results.txt"));
  EXPECT_TRUE(contains(results, "Solution did not converge in 1 iterations.\n"
                                "Maximum difference: 8.095238e-01\n"));
  EXPECT_TRUE(contains(r.err, "did not converge after 1 iterations"));
  EXPECT_TRUE(contains(r.err, "8.095e-01"));
}

// "-s solver" for the directory solver/ once put the plot files beside it
// as "solverthree.sor...". A directory named without its slash gets one,
// with a note; a literal name that exists is kept.
TEST_F(CommandLineTest, DirectoryWithoutSlash) {
  const ProgramResult s = run({"-P", "p", "-S", "s", "-E", "three", "-G", "ssg", "-s", "solver",
                               "-o", "results.txt"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_TRUE(contains(s.err, "note: -G ssg names a directory; using ssg/"));
  EXPECT_TRUE(contains(s.err, "note: -s solver names a directory; using solver/"));
  EXPECT_TRUE(fileExists(at("solver/three.sor.busy.pdf.splot")));
  EXPECT_FALSE(fileExists(at("solverthree.sor.busy.pdf.splot")));

  // -G ssg with the file ssgthree.arm beside the directory: the files are
  // read by plain concatenation, as given.
  std::filesystem::create_directory(at("pre"));
  for (const char* suffix : {".arm", ".var", ".pvtype"}) {
    std::filesystem::copy_file(kFixtures + "three" + suffix, at("prethree") + suffix);
  }
  const ProgramResult g = run({"-P", "p", "-S", "s", "-E", "three", "-G", "pre", "-s", "solver/",
                               "-o", "results.txt"});
  EXPECT_EQ(g.status, 0) << g.err;
  EXPECT_FALSE(contains(g.err, "note:"));
  EXPECT_TRUE(contains(readFile(at("results.txt")), "Solution converged in 11 iterations."));
}

TEST_F(CommandLineTest, HelpAndVersion) {
  for (const char* word : {"--help", "-h"}) {
    SCOPED_TRACE(word);
    // Asked for, help wins over everything else, missing options included.
    const ProgramResult r = run({"-P", "p", word});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* option : {"-P ", "-S ", "-E ", "-G ", "-s ", "-j ", "-a ", "-w ", "-m ",
                               "-o ", "-O ", "-d ", "-x ", "-c ", "-K ", "-v[N]", "-D ",
                               "--version"}) {
      EXPECT_TRUE(contains(r.out, std::string("  ") + option)) << option;
    }
    for (const char* detail : {"-v10", "default 9", "default 1)", "default 300000"}) {
      EXPECT_TRUE(contains(r.out, detail)) << detail;
    }
  }
  const ProgramResult v = run({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.err, "");
  EXPECT_EQ(v.out.rfind("tarvex-iss ", 0), 0u) << v.out;
  EXPECT_EQ(std::count(v.out.begin(), v.out.end(), '\n'), 1);
}

// Two states, rates 1 (0 -> 1) and 2 (1 -> 0). Jacobi maps (x0, x1) to
// (2 x1, x0 / 2): from (1/2, 1/2) to (1, 1/4) and back, for ever, with a
// largest change of 1/2 in every sweep.
TEST_F(CommandLineTest, HintAfterARunThatDidNotConverge) {
  writeFile(at("ssg/two.arm"), "1 2\n1 2 1.0 0\n2 1 2.0 0\n");
  writeFile(at("ssg/two.var"), "up\n1 1 0\n2 0 0\n");
  writeFile(at("ssg/two.pvtype"), "Version:1\nNumPV:1\nName:up\nType:3\nNumTimes:0\n");
  const ProgramResult jacobi = run(required("two") + Words{"-j", "-m", "50", "-o", "results.txt"});
  EXPECT_EQ(jacobi.status, 0);
  EXPECT_TRUE(contains(readFile(at("results.txt")), "Solution did not converge in 50 iterations."));
  EXPECT_TRUE(contains(jacobi.err, "did not converge after 50 iterations"));
  EXPECT_TRUE(contains(jacobi.err, "5.000e-01 5.000e-01 5.000e-01 5.000e-01 5.000e-01"));
  EXPECT_TRUE(contains(jacobi.err, "Jacobi oscillates on periodic chains"));
  EXPECT_TRUE(contains(jacobi.err, "-w 0.5"));

  // Gauss-Seidel solves it in two sweeps: no hint at all.
  const ProgramResult sor = run(required("two") + Words{"-o", "results.txt"});
  EXPECT_EQ(sor.status, 0);
  EXPECT_EQ(sor.err, "");

  // SOR with weight 2.5 on the three-state chain blows up.
  const ProgramResult over = run(required() + Words{"-w", "2.5", "-o", "results.txt"});
  EXPECT_TRUE(contains(over.err, "diverged after"));
  EXPECT_TRUE(contains(over.err, "SOR with a weight above 1 may diverge"));
  EXPECT_TRUE(contains(over.err, "-w 1"));
}

TEST_F(CommandLineTest, ProgressLineOnlyOnATerminal) {
  const Words args = required() + Words{"-o", "results.txt", "-O", "occ.txt"};
  const ProgramResult tty = testsupport::runProgramOnTerminal(work.path(), args);
  EXPECT_EQ(tty.status, 0);
  for (const char* phase : {"loading", "iterating: sweep 1, max difference 8.10e-01 (target 1e-09)",
                            "evaluating"}) {
    EXPECT_TRUE(contains(tty.err, phase)) << phase << "\n" << tty.err;
  }
  // Rewritten in place and erased at the end: the last thing the terminal
  // receives is the erase sequence.
  const std::string erase = "\r\033[K";
  ASSERT_GE(tty.err.size(), erase.size());
  EXPECT_EQ(tty.err.substr(tty.err.size() - erase.size()), erase);
  EXPECT_EQ(tty.out, "");
  for (const char* file : {"results.txt", "results.csv", "occ.txt"}) {
    const std::string text = readFile(at(file));
    EXPECT_FALSE(contains(text, "\r")) << file;
    EXPECT_FALSE(contains(text, "iterating")) << file;
  }

  // Standard error to a file: nothing of the line.
  const ProgramResult plain = run(args);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, expected::kQueueNotEvaluated);
}

// States 1, 2 and 3, 4 (numbered from 1 in the file) form two closed classes
// that never reach each other.
TEST_F(CommandLineTest, ReducibleChainIsRefused) {
  writeFile(at("ssg/pairs.arm"), "1 4\n1 2 1.0 0\n2 1 2.0 0\n3 4 1.0 0\n4 3 3.0 0\n");
  writeFile(at("ssg/pairs.var"), "up\n1 1 0\n");
  writeFile(at("ssg/pairs.pvtype"), "Version:1\nNumPV:1\nName:up\nType:3\nNumTimes:0\n");
  const ProgramResult r =
      run(required("pairs") +
          Words{"-o", "results.txt", "-O", "occ.txt", "-x", "run.json", "-V", "vec.txt"});
  EXPECT_EQ(r.status, 1);
  const std::string message = expected::kTwoClassesOfTwoStates;
  EXPECT_EQ(r.out, message);
  const std::string results = readFile(at("results.txt"));
  EXPECT_TRUE(contains(results, "Matrix diagonalization off.\n\n" + message + "Finished: "));
  EXPECT_FALSE(contains(results, "Solution"));
  // A refused chain has no results: its staged outputs, the export and the
  // vector among them, never reach their final names.
  EXPECT_FALSE(std::filesystem::exists(at("occ.txt")));
  EXPECT_FALSE(std::filesystem::exists(at("run.json")));
  EXPECT_FALSE(std::filesystem::exists(at("vec.txt")));

  // Entries of rate 0 between the pairs are no transitions: the classes stay
  // two, whichever method would have solved the chain.
  writeFile(at("ssg/pairs.arm"), "1 4\n1 2 1.0 3 0 0\n2 1 2.0 0\n3 4 1.0 0\n4 3 3.0 1 0.0 0\n");
  for (const Words& method : {Words{}, Words{"-j"}}) {
    SCOPED_TRACE(::testing::PrintToString(method));
    const ProgramResult zero = run(required("pairs") + method + Words{"-o", "results.txt"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.out, message);
  }

  // Twelve pairs: ten sizes are listed, the rest summed up.
  std::string arm = "1 24\n";
  for (int i = 1; i < 24; i += 2) {
    arm += std::to_string(i) + " " + std::to_string(i + 1) + " 1.0 0\n";
    arm += std::to_string(i + 1) + " " + std::to_string(i) + " 1.0 0\n";
  }
  writeFile(at("ssg/pairs.arm"), arm);
  const ProgramResult many = run(required("pairs") + Words{"-o", "results.txt"});
  EXPECT_EQ(many.status, 1);
  EXPECT_TRUE(contains(many.out, "this chain has 12 closed classes, of 2, 2, 2, 2, 2, 2, 2, 2, "
                                 "2, 2 states and 2 more with 4 states in all.\n"))
      << many.out;
}

// Transient states that all lead into one closed class are solved; they end
// with probability 0. In both chains the closed class is a pair with rates 1
// out of its first state and 2 out of its second: 2/3 and 1/3 by balance.
TEST_F(CommandLineTest, TransientStatesIntoOneClosedClassAreSolved) {
  struct Case {
    const char* arm;
    const char* occupancy;
  };
  const std::vector<Case> cases = {
      // 1 -> 2 -> {3, 4}: the class holds the last state.
      {"1 4\n1 2 1.0 0\n2 3 1.0 0\n3 4 1.0 0\n4 3 2.0 0\n",
       "0, 0.000000\n1, 0.000000\n2, 0.666667\n3, 0.333333\n"},
      // 1 -> {2, 3} <- 4 <- 5: neither the first nor the last state is in it.
      {"1 5\n1 2 1.0 0\n2 3 1.0 0\n3 2 2.0 0\n4 3 1.0 0\n5 4 1.0 0\n",
       "0, 0.000000\n1, 0.666667\n2, 0.333333\n3, 0.000000\n4, 0.000000\n"},
  };
  writeFile(at("ssg/tail.var"), "up\n3 1 0\n");
  writeFile(at("ssg/tail.pvtype"), "Version:1\nNumPV:1\nName:up\nType:3\nNumTimes:0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arm);
    writeFile(at("ssg/tail.arm"), c.arm);
    const ProgramResult r = run(required("tail") + Words{"-o", "results.txt", "-O", "occ.txt"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(readFile(at("results.txt")), "Solution converged in "));
    EXPECT_TRUE(contains(readFile(at("occ.txt")), c.occupancy));
  }
}

std::string printed(const char* format, double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, x);
  return buffer;
}

TEST_F(CommandLineTest, ExportReadsBackToTheTextResults) {
  for (const Words& method : {Words{}, Words{"-j"}}) {
    SCOPED_TRACE(::testing::PrintToString(method));
    const ProgramResult r =
        run(required() + method + Words{"-o", "results.txt", "-x", "run.json", "-a", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string results = readFile(at("results.txt"));
    const std::string csv = readFile(at("results.csv"));
    const nlohmann::json doc = nlohmann::json::parse(readFile(at("run.json")));

    EXPECT_EQ(doc["method"], method.empty() ? "sor" : "jacobi");
    EXPECT_EQ(doc["input"]["experiment"], "three");
    EXPECT_EQ(doc["input"]["state_space_directory"], "ssg/");
    EXPECT_EQ(doc["outcome"], "converged");
    EXPECT_EQ(doc["weight"].get<double>(), 1.0);
    double accuracy = 1;  // 10^-12 as the driver forms it: twelve divisions by 10
    for (int k = 0; k < 12; ++k) accuracy /= 10;
    EXPECT_EQ(doc["accuracy"].get<double>(), accuracy);
    EXPECT_EQ(doc["states"], 3);
    EXPECT_EQ(doc["nonzero"], 8);  // 3 states + 5 transitions
    const int iterations = doc["iterations"];
    EXPECT_TRUE(contains(results, "Solution converged in " + std::to_string(iterations) +
                                      " iterations.\n"));
    EXPECT_TRUE(contains(results, "Maximum difference: " +
                                      printed("%le", doc["max_difference"].get<double>()) + "\n"));
    EXPECT_LE(doc["max_difference"].get<double>(), 1e-12);
    // Rates are at most 5, so a vector within about 1e-11 of pi has a
    // residual of that order; pi itself has 0.
    EXPECT_LE(doc["residual"].get<double>(), 1e-10);
    for (const char* phase : {"loading", "switching", "checking", "iterating", "evaluating"}) {
      EXPECT_GE(doc["times"][phase].get<double>(), 0.0) << phase;
    }

    // Only "busy" is of type 3; it is 1 in state 1 (pi = 8/13) and 0 elsewhere.
    ASSERT_EQ(doc["variables"].size(), 1u);
    const nlohmann::json& busy = doc["variables"][0];
    EXPECT_EQ(busy["name"], "busy");
    const double mean = busy["mean"];
    const double variance = busy["variance"];
    EXPECT_NEAR(mean, 8.0 / 13, 1e-10);
    EXPECT_NEAR(variance, 8.0 / 13 * 5.0 / 13, 1e-10);
    EXPECT_TRUE(contains(results, "Mean                 :  " + printed("%e", mean) + "\n"));
    EXPECT_TRUE(contains(results, "Variance             :  " + printed("%e", variance) + "\n"));
    const nlohmann::json& points = busy["distribution"];
    ASSERT_EQ(points.size(), 2u);
    double running = 0;
    for (const nlohmann::json& point : points) {
      const double x = point[0];
      const double p = point[1];
      running += p;
      const std::string line = "Dist," + printed("%lf", x) + "," + printed("%lf", p) + "," +
                               printed("%lf", running) + "\n";
      EXPECT_TRUE(contains(csv, line)) << line;
    }
    EXPECT_EQ(points[1][1].get<double>(), mean);  // P(busy = 1) is the mean
  }
}

}  // namespace
