// -i on the real program: the long-run distribution from the initial state of
// chains with absorbing states or several closed classes, against closed
// forms and dense solves computed here; the initial state checked only when
// -i asks for it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/LongRunReference.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramResult;
using testsupport::RatedTransition;
using testsupport::readFile;
using Words = std::vector<std::string>;

Words operator+(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// The method settings every case runs with: SOR, and Jacobi damped (undamped
// it swings for ever on a pair of states that only reach each other).
const std::vector<Words> kMethods = {{}, {"-j", "-w", "0.8"}};

class LongRunTest : public ::testing::Test {
 protected:
  ProgramResult run(const std::string& name, const Words& more) {
    return testsupport::runProgram(work.path(),
                                   Words{"-P", "p", "-S", "s", "-E", name, "-G", "ssg/", "-s",
                                         "sol/", "-o", "sol/r.txt", "-O", "sol/occ.txt"} +
                                       more);
  }
  // π as the probability plot of "index" shows it: P(index = i) = π_i.
  std::vector<double> plotted(const std::string& name, const char* method, int n) {
    const auto points =
        testsupport::plotPoints(work.file("sol/" + name + "." + method + ".index.pdf.splot"));
    std::vector<double> pi(static_cast<std::size_t>(n), 0.0);
    for (const auto& [x, p] : points) pi[static_cast<std::size_t>(x)] = p;
    return pi;
  }
  std::string results() { return readFile(work.file("sol/r.txt")); }

  testsupport::TempDir work;
};

// The probability a class line of the results gives, or NaN.
double classProbability(const std::string& results, int k) {
  const std::regex line("Class " + std::to_string(k) + ", from state [0-9]+: [0-9]+ states?, "
                        "probability ([-+.e0-9]+), [0-9]+ iterations, converged\\.\n");
  std::smatch m;
  if (!std::regex_search(results, m, line)) return NAN;
  return std::stod(m[1]);
}

// Gambler's ruin on 0..8: up at rate 1.5, down at rate 1, both ends
// absorbing, from 3. It ends at 8 with probability (1 - r^3) / (1 - r^8),
// r = 1/1.5, and at 0 otherwise.
TEST_F(LongRunTest, GamblersRuinEndsAtEitherEndWithTheClosedFormProbabilities) {
  std::vector<RatedTransition> chain;
  for (int s = 1; s < 8; ++s) {
    chain.push_back({s, s + 1, 1.5});
    chain.push_back({s, s - 1, 1.0});
  }
  testsupport::writeLongRunChain(work.file("ssg"), "ruin", 9, chain, 4);
  std::filesystem::create_directory(work.file("sol"));
  const double r = 1.0 / 1.5;
  const double top = (1 - std::pow(r, 3)) / (1 - std::pow(r, 8));
  for (const Words& method : kMethods) {
    SCOPED_TRACE(::testing::PrintToString(method));
    const ProgramResult p = run("ruin", method + Words{"-i", "-a", "12"});
    ASSERT_EQ(p.status, 0) << p.out << p.err;
    EXPECT_EQ(p.err, "");
    const std::vector<double> pi = plotted("ruin", method.empty() ? "sor" : "jacobi", 9);
    EXPECT_NEAR(pi[0], 1 - top, 1e-10);
    EXPECT_NEAR(pi[8], top, 1e-10);
    for (int s = 1; s < 8; ++s) EXPECT_EQ(pi[static_cast<std::size_t>(s)], 0.0) << s;
    const std::string text = results();
    EXPECT_TRUE(std::regex_search(text, std::regex("Solution converged in [0-9]+ iterations\\.\n"
                                                   "Maximum difference: [-+.e0-9]+\n\n"
                                                   "Long-run distribution from initial state 4: 2 "
                                                   "closed classes, 2 reached\\.\n"
                                                   "Ending in each class: [0-9]+ iterations over 7 "
                                                   "transient states, converged\\.\n")))
        << text;
    EXPECT_TRUE(contains(text, "Class 1, from state 1: 1 state, probability "));
    EXPECT_TRUE(contains(text, "Class 2, from state 9: 1 state, probability "));
    EXPECT_NEAR(classProbability(text, 1), 1 - top, 1e-6 * (1 - top));
    EXPECT_NEAR(classProbability(text, 2), top, 1e-6 * top);
    EXPECT_TRUE(contains(text, ", 0 iterations, converged.\n\nComputing the performance variables\n"))
        << text;
  }
}

// Class A = {1, 2, 3}, class B = {6, 7}, transient 4, 5, 8 between them
// (numbered from 1 as in the file); 9 and the absorbing 10 are never reached
// from 4.
std::vector<RatedTransition> twoClassesBetweenTransients() {
  return {{0, 1, 2.0}, {1, 2, 1.0}, {2, 0, 0.5}, {1, 0, 1.0},  // A
          {5, 6, 3.0}, {6, 5, 1.0},                            // B
          {3, 0, 1.0}, {3, 4, 2.0}, {4, 3, 1.0}, {4, 5, 0.5}, {4, 7, 1.0},
          {7, 6, 2.0}, {7, 3, 0.7},                            // transient
          {8, 5, 1.0}, {8, 9, 1.0}};                           // unreached
}

TEST_F(LongRunTest, TwoClosedClassesWithTransientStatesMatchTheDenseSolve) {
  const std::vector<RatedTransition> chain = twoClassesBetweenTransients();
  testsupport::writeLongRunChain(work.file("ssg"), "two", 10, chain, 4);
  std::filesystem::create_directory(work.file("sol"));
  const std::vector<double> expected = testsupport::longRunReference(10, chain, 3);
  const double in_a = expected[0] + expected[1] + expected[2];
  for (const Words& method : kMethods) {
    SCOPED_TRACE(::testing::PrintToString(method));
    const ProgramResult p = run("two", method + Words{"-i", "-a", "12"});
    ASSERT_EQ(p.status, 0) << p.out << p.err;
    const std::vector<double> pi = plotted("two", method.empty() ? "sor" : "jacobi", 10);
    for (std::size_t s = 0; s < pi.size(); ++s) EXPECT_NEAR(pi[s], expected[s], 1e-10) << s;
    const std::string text = results();
    EXPECT_TRUE(contains(text, "Long-run distribution from initial state 4: 3 closed classes, "
                               "2 reached.\n"))
        << text;
    EXPECT_TRUE(contains(text, "over 3 transient states, converged.\n"));
    EXPECT_TRUE(contains(text, "Class 1, from state 1: 3 states, probability "));
    EXPECT_TRUE(contains(text, "Class 2, from state 6: 2 states, probability "));
    EXPECT_NEAR(classProbability(text, 1), in_a, 1e-6 * in_a);
    EXPECT_NEAR(classProbability(text, 2), 1 - in_a, 1e-6 * (1 - in_a));
    // The transient and the unreached states get nothing.
    const std::string occupancy = readFile(work.file("sol/occ.txt"));
    for (const char* line : {"3, 0.000000\n", "4, 0.000000\n", "7, 0.000000\n", "8, 0.000000\n",
                             "9, 0.000000\n"}) {
      EXPECT_TRUE(contains(occupancy, line)) << line;
    }
  }
}

// From state 7, inside B: B's own steady state (1/4, 3/4 by balance), A and
// the transient states nothing.
TEST_F(LongRunTest, AnInitialStateInsideAClassKeepsTheChainThere) {
  testsupport::writeLongRunChain(work.file("ssg"), "inside", 10, twoClassesBetweenTransients(), 7);
  std::filesystem::create_directory(work.file("sol"));
  for (const Words& method : kMethods) {
    SCOPED_TRACE(::testing::PrintToString(method));
    const ProgramResult p = run("inside", method + Words{"-i", "-a", "12"});
    ASSERT_EQ(p.status, 0) << p.out << p.err;
    const std::vector<double> pi = plotted("inside", method.empty() ? "sor" : "jacobi", 10);
    for (std::size_t s = 0; s < pi.size(); ++s) {
      const double want = s == 5 ? 0.25 : s == 6 ? 0.75 : 0.0;
      EXPECT_NEAR(pi[s], want, 1e-10) << s;
    }
    const std::string text = results();
    EXPECT_TRUE(contains(text, "Long-run distribution from initial state 7: 3 closed classes, "
                               "1 reached.\n"
                               "Ending in each class: the initial state lies in class 1, which "
                               "it never leaves.\n"
                               "Class 1, from state 6: 2 states, probability 1.000000e+00, "))
        << text;
  }
}

// State 1 leads at rate 1 into each of the absorbing states 2..13: each ends
// the run with probability 1/12. The first ten classes are listed, the last
// two summed up.
TEST_F(LongRunTest, ManyReachedClassesAreListedUpToTenThenSummedUp) {
  std::vector<RatedTransition> star;
  for (int s = 1; s <= 12; ++s) star.push_back({0, s, 1.0});
  testsupport::writeLongRunChain(work.file("ssg"), "star", 13, star, 1);
  std::filesystem::create_directory(work.file("sol"));
  const ProgramResult p = run("star", {"-i", "-a", "12"});
  ASSERT_EQ(p.status, 0) << p.out << p.err;
  const std::vector<double> pi = plotted("star", "sor", 13);
  EXPECT_NEAR(pi[0], 0.0, 1e-15);  // the plot's differences of sums leave a rounding trace
  for (std::size_t s = 1; s < pi.size(); ++s) EXPECT_NEAR(pi[s], 1.0 / 12, 1e-12) << s;
  const std::string text = results();
  EXPECT_TRUE(contains(text, "Long-run distribution from initial state 1: 12 closed classes, "
                             "12 reached.\n"
                             "Ending in each class: "));
  EXPECT_TRUE(contains(text, "Class 10, from state 11: 1 state, probability 8.333333e-02, 0 "
                             "iterations, converged.\n"
                             "And 2 more classes: 2 states, probability 1.666667e-01, 0 "
                             "iterations, all converged.\n\n"))
      << text;
  EXPECT_FALSE(contains(text, "Class 11"));
}

// The initial state is read only for -i: outside 1..n it refuses the run
// before any output exists, and without -i the same chain runs as before.
TEST_F(LongRunTest, AnInitialStateOutsideTheChainIsRefusedOnlyWithI) {
  const std::vector<RatedTransition> ring = {{0, 1, 1.0}, {1, 2, 1.0}, {2, 0, 1.0}};
  std::filesystem::create_directory(work.file("sol"));
  for (const long long initial : {0LL, 4LL, -7LL, 2147483647LL}) {
    SCOPED_TRACE(initial);
    testsupport::writeLongRunChain(work.file("ssg"), "ring", 3, ring, initial);
    const ProgramResult refused = run("ring", {"-i"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "tarvex-iss: -i: the initial state " + std::to_string(initial) +
                               " of ssg/ring.arm is not one of the chain's states 1 to 3; the "
                               "long run starts from it, so nothing was run\n");
    EXPECT_FALSE(testsupport::fileExists(work.file("sol/r.txt")));
    EXPECT_FALSE(testsupport::fileExists(work.file("sol/occ.txt")));
    const ProgramResult plain = run("ring", {});
    EXPECT_EQ(plain.status, 0) << plain.err;
    std::filesystem::remove(work.file("sol/r.txt"));
    std::filesystem::remove(work.file("sol/occ.txt"));
  }
}

}  // namespace
