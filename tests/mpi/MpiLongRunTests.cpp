// -i in the distributed solver, on one and two ranks and with every kind of
// method: the long-run distribution from the initial state against a closed
// form and dense solves computed here, the initial state refused outside the
// chain, and a chain with one closed class unchanged by -i.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MpiTestSupport.h"
#include "support/Files.h"
#include "support/LongRunReference.h"
#include "support/TextCompare.h"

namespace {

using testsupport::ProgramResult;
using testsupport::RatedTransition;
using testsupport::readFile;
using testsupport::TempDir;
using Words = std::vector<std::string>;

// Takes a by value and appends b's words, so the caller's vector is untouched and sums chain, as
// in required("c") + method + Words{...}.
Words operator+(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// -G and -s are both "./", so each run reads its chain from, and writes its results into, the
// directory it is started in.
Words required(const std::string& experiment) {
  return {"-P", "p", "-S", "s", "-E", experiment, "-G", "./", "-s", "./"};
}

struct LongRunCase {
  const char* what;
  int states;
  std::vector<RatedTransition> chain;
  // longRunReference wants it numbered from 0, hence c.initial - 1 where the results are checked.
  long long initial;  // 1-based
  const char* report;  // the first long-run line of the results
};

std::vector<LongRunCase> cases() {
  // Gambler's ruin on 0..8, up 1.5, down 1, from 3: it ends at 8 with
  // probability (1 - r^3) / (1 - r^8), r = 1/1.5 (the dense solve agrees).
  std::vector<RatedTransition> ruin;
  // Only states 1 to 7 get transitions out: 0 and 8 have none, so each is absorbing, and they are
  // the 2 closed classes the report names. From s the chain goes up at rate 1.5 and down at 1.0.
  for (int s = 1; s < 8; ++s) {
    ruin.push_back({s, s + 1, 1.5});
    ruin.push_back({s, s - 1, 1.0});
  }
  // Classes {1, 2, 3} and {6, 7}, transient 4, 5, 8 between them; 9 and
  // the absorbing 10 unreached from 4 (numbered from 1).
  const std::vector<RatedTransition> two = {
      {0, 1, 2.0}, {1, 2, 1.0}, {2, 0, 0.5}, {1, 0, 1.0}, {5, 6, 3.0}, {6, 5, 1.0},
      {3, 0, 1.0}, {3, 4, 2.0}, {4, 3, 1.0}, {4, 5, 0.5}, {4, 7, 1.0}, {7, 6, 2.0},
      {7, 3, 0.7}, {8, 5, 1.0}, {8, 9, 1.0}};
  // The third case reuses `two` with initial state 7 (6 from 0), which lies inside the class {6,
  // 7}, so only that one class is reached.
  return {
      {"gambler's ruin", 9, ruin, 4,
       "Long-run distribution from initial state 4: 2 closed classes, 2 reached.\n"},
      {"two classes between transient states", 10, two, 4,
       "Long-run distribution from initial state 4: 3 closed classes, 2 reached.\n"},
      {"initial state inside a class", 10, two, 7,
       "Long-run distribution from initial state 7: 3 closed classes, 1 reached.\n"
       "Ending in each class: the initial state lies in class 1, which it never leaves.\n"},
  };
}

TEST(MpiLongRun, EveryMethodOnOneAndTwoRanksMatchesTheDenseSolve) {
  const std::vector<LongRunCase> all = cases();
  // Jacobi damped: undamped, it swings for ever on a pair of states.
  const std::vector<Words> methods = {{"-M", "gs"}, {"-M", "jacobi", "-w", "0.8"}, {"-M", "gmres"}};
  // For each rank count, every case-method pair gets its own directory and they all run in one
  // batch; dirs, args and of line up with results index by index.
  for (const int ranks : {1, 2}) {
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<Words> args;
    std::vector<const LongRunCase*> of;
    for (const LongRunCase& c : all) {
      for (const Words& method : methods) {
        dirs.push_back(std::make_unique<TempDir>());
        testsupport::writeLongRunChain(dirs.back()->path(), "c", c.states, c.chain, c.initial);
        args.push_back(required("c") + method + Words{"-i", "-a", "12", "-o", "r.txt"});
        of.push_back(&c);
      }
    }
    const std::vector<ProgramResult> results = mpitest::runAll(dirs, ranks, args);
    for (std::size_t i = 0; i < results.size(); ++i) {
      const LongRunCase& c = *of[i];
      // required gives ten words, so args[i][10] is "-M" and args[i][11] the method name.
      const std::string method = args[i][11];
      SCOPED_TRACE(std::string(c.what) + ", " + method + ", " + std::to_string(ranks) + " ranks");
      ASSERT_EQ(results[i].status, 0) << results[i].out << results[i].err;
      const std::string text = readFile(dirs[i]->file("r.txt"));
      EXPECT_TRUE(contains(text, "Solution converged in ")) << text;
      EXPECT_TRUE(contains(text, c.report)) << text;
      // A run with -M gs writes its plot under the name "sor"; the other methods write under their
      // own names.
      const std::string name = method == "gs" ? "sor" : method;
      const auto points = testsupport::plotPoints(dirs[i]->file("c." + name + ".index.pdf.splot"));
      const std::vector<double> expected =
          testsupport::longRunReference(c.states, c.chain, static_cast<int>(c.initial - 1));
      // A state the plot leaves out counts as probability 0, so it must have a reference value
      // within 1e-9 of 0.
      for (int s = 0; s < c.states; ++s) {
        const auto found = points.find(s);
        const double p = found == points.end() ? 0.0 : found->second;
        EXPECT_NEAR(p, expected[static_cast<std::size_t>(s)], 1e-9) << s;
      }
    }
  }
}

TEST(MpiLongRun, InitialStateOutsideTheChainIsRefusedBeforeAnyOutput) {
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<Words> args;
  const std::vector<RatedTransition> ring = {{0, 1, 1.0}, {1, 2, 1.0}, {2, 0, 1.0}};
  // 0 and 4 lie just outside the states 1 to 3, one below and one above.
  for (const long long initial : {0LL, 4LL}) {
    dirs.push_back(std::make_unique<TempDir>());
    testsupport::writeLongRunChain(dirs.back()->path(), "ring", 3, ring, initial);
    args.push_back(required("ring") + Words{"-i", "-o", "r.txt"});
  }
  const std::vector<ProgramResult> results = mpitest::runAll(dirs, 2, args);
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].status, 1);
    const std::string message = "tarvex-iss-mpi: -i: the initial state " +
                                std::string(i == 0 ? "0" : "4") +
                                " of ./ring.arm is not one of the chain's states 1 to 3; the long "
                                "run starts from it, so nothing was run\n";
    // Once, from rank 0, before whatever mpirun adds about the status.
    EXPECT_EQ(results[i].err.rfind(message, 0), 0u) << results[i].err;
    // Searching again from position 1 catches a second copy of the message, as another rank would
    // write.
    EXPECT_EQ(results[i].err.find(message, 1), std::string::npos) << results[i].err;
    // The refusal comes before r.txt is created, so the file must not exist.
    EXPECT_FALSE(testsupport::fileExists(dirs[i]->file("r.txt")));
  }
}

// The three-state chain has one closed class: -i gives the same files.
TEST(MpiLongRun, AChainWithOneClosedClassIsUnchangedByI) {
  const std::string fixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<Words> args;
  // Two runs that differ only in -i: dirs[0] runs without it, dirs[1] with it.
  for (const Words& extra : {Words{}, Words{"-i"}}) {
    dirs.push_back(std::make_unique<TempDir>());
    for (const char* suffix : {".arm", ".var", ".pvtype"}) {
      std::filesystem::copy_file(fixtures + "three" + suffix,
                                 dirs.back()->file(std::string("three") + suffix));
    }
    args.push_back(required("three") + Words{"-o", "r.txt", "-O", "occ.txt"} + extra);
  }
  const std::vector<ProgramResult> results = mpitest::runAll(dirs, 2, args);
  ASSERT_EQ(results[0].status, 0) << results[0].err;
  ASSERT_EQ(results[1].status, 0) << results[1].err;
  EXPECT_EQ(results[0].out, results[1].out);
  EXPECT_EQ(results[0].err, results[1].err);
  // Each snapshot maps the file names in a run directory to their contents; both runs must leave
  // the same set of names.
  const auto plain = mpitest::snapshot(dirs[0]->path());
  const auto long_run = mpitest::snapshot(dirs[1]->path());
  ASSERT_EQ(plain.size(), long_run.size());
  for (const auto& [name, content] : plain) {
    ASSERT_EQ(long_run.count(name), 1u) << name;
    // Both contents pass through maskVolatile before they are compared; an empty firstDifference
    // means they agree.
    EXPECT_EQ(testsupport::firstDifference(testsupport::maskVolatile(content),
                                           testsupport::maskVolatile(long_run.at(name))),
              "")
        << name;
  }
}

}  // namespace
