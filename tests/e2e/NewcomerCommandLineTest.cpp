// Command lines a newcomer types, on the real program with the three-state
// chain (steady state 8/13, 3/13, 2/13): outputs with nowhere to go are
// refused before loading and named with the reason, typos that would send
// files elsewhere are refused or warned about, every usage text points at
// --help, and a refused chain names the states that make it unsolvable.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ExpectedTexts.h"
#include "support/Files.h"
#include "support/ProcessRunner.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::writeFile;
using Words = std::vector<std::string>;

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";
const std::string kHelpHint = expected::kHelpHint;

Words operator+(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    files[name] = entry.is_regular_file() ? readFile(entry.path().string()) : "(other)";
  }
  return files;
}

class NewcomerCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(at("ssg"));
    fs::create_directory(at("sol"));
    for (const char* suffix : {".arm", ".var", ".pvtype"}) {
      fs::copy_file(kFixtures + "three" + suffix, at("ssg/three") + suffix);
    }
    writeFile(at("plain"), "a file, not a directory\n");
  }
  static Words required(const std::string& experiment = "three") {
    return {"-P", "Proj", "-S", "Study", "-E", experiment, "-G", "ssg/", "-s", "sol/"};
  }
  ProgramResult run(const Words& args) { return runProgram(work.path(), args); }
  std::string at(const std::string& name) const { return work.file(name); }

  testsupport::TempDir work;
};

// Each row: the words after the required options (a later -s replaces the
// required one), the exit status, the words standard error and standard
// output must hold, and whether the directory is left as it was.
TEST_F(NewcomerCommandLineTest, CommandLinesAndWhatTheyEndIn) {
  const std::string missing = std::strerror(ENOENT);
  const std::string not_directory = std::strerror(ENOTDIR);
  const std::string is_directory = std::strerror(EISDIR);
  struct Case {
    Words words;
    int status;
    Words in_err;
    Words in_out;
    bool unchanged;
  };
  const std::vector<Case> cases = {
      // Outputs with nowhere to go: refused before the state space is loaded.
      {{"-s", "nonexist/"}, 1, {"-s nonexist/", "directory nonexist", missing}, {}, true},
      {{"-s", "plain/"}, 1, {"-s plain/", "directory plain", not_directory}, {}, true},
      {{"-s", "nonexist/sub/"}, 1, {"directory nonexist/sub", missing}, {}, true},
      {{"-o", "out/r.txt"}, 1, {"-o out/r.txt", "directory out", missing}, {}, true},
      {{"-O", "out/occ.txt"}, 1, {"-O out/occ.txt", "directory out", missing}, {}, true},
      {{"-d", "plain/d.txt"}, 1, {"-d plain/d.txt", "directory plain", not_directory}, {}, true},
      {{"-x", "out/run.json"}, 1, {"-x out/run.json", "directory out", missing}, {}, true},
      {{"-V", "plain/vec.txt"}, 1, {"-V plain/vec.txt", "directory plain", not_directory}, {},
       true},
      // The value in force is the last one.
      {{"-o", "out/r.txt", "-o", "r.txt"}, 0, {"the last, 'r.txt', is used"}, {}, false},
      // A file that cannot be opened: the usual message where it always was,
      // the path and the reason on standard error.
      {{"-o", "sol"}, 1, {"'sol'", is_directory}, {"can't open output file"}, false},
      {{"-x", "sol"}, 1, {"'sol'", is_directory}, {"can't open export file"}, false},
      {{"-V", "sol"}, 1, {"'sol'", is_directory}, {"can't open vector file"}, false},
      // Letters no component knows: the rest of the word would be values.
      {{"-epsilon", "1e-6"}, 1,
       {"unknown option letters -e, -p in '-epsilon'", "-s the value 'ilon'", "Options:\n",
        kHelpHint},
       {},
       true},
      {{"-q"}, 1, {"unknown option letter -q in '-q'", kHelpHint}, {}, true},
      {{"-jq"}, 1, {"unknown option letter -q in '-jq'"}, {}, true},
      // Read otherwise than meant: warned about, and the run goes on.
      {{"-v", "10"}, 0, {"'-v 10'", "'10' is not read", "-v10"}, {}, false},
      {{"-cv", "3"}, 0, {"'-v 3'", "-v3"}, {}, false},
      {{"stray", "words"}, 0, {"'stray', 'words' are neither an option nor an option's value"},
       {}, false},
      {{"--", "-j"}, 0, {"'-j' is neither"}, {}, false},
      {{"-m", "50", "-m", "60"}, 0, {"-m given with the values '50', '60'", "'60', is used"}, {},
       false},
      {{"-v2", "-v"}, 0, {"-v given with the values '-v2', '-v'"}, {}, false},
      // Usage errors: the usage text, then where every option is described.
      {{"-w", "0"}, 1, {"-w '0'", "Options:\n", kHelpHint}, {}, true},
      {{"--jacobi"}, 1, {"unknown option '--jacobi'", kHelpHint}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const auto before = snapshot(work.path());
    const ProgramResult r = run(required() + c.words);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& word : c.in_err) EXPECT_TRUE(contains(r.err, word)) << word << "\n" << r.err;
    for (const std::string& word : c.in_out) EXPECT_TRUE(contains(r.out, word)) << word << "\n" << r.out;
    if (c.unchanged) {
      EXPECT_EQ(snapshot(work.path()), before);
      EXPECT_EQ(r.out, "");
    }
    // Nothing lands beside the solver directory under a misread name.
    EXPECT_FALSE(fs::exists(at("ilon"))) << "ilon";
    for (const auto& entry : fs::directory_iterator(work.path())) {
      EXPECT_FALSE(contains(entry.path().filename().string(), "three.sor")) << entry.path();
    }
  }
  // The same value twice is no contradiction; a run without slips says
  // nothing of its command line (only that the type-1 variable is skipped).
  const ProgramResult same = run(required() + Words{"-o", "r.txt", "-o", "r.txt"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.err, expected::kQueueNotEvaluated);
}

// A plot file that cannot be created ends the run with its usual line
// in the results, and names the file and the reason on standard error.
TEST_F(NewcomerCommandLineTest, PlotFileThatCannotBeWrittenIsNamed) {
  fs::create_directory(at("sol/three.sor.busy.pdf.splot"));
  const ProgramResult r = run(required() + Words{"-o", "r.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(readFile(at("r.txt")), "plot_pdf: cannot open plot file\n"));
  EXPECT_TRUE(contains(r.err, "'sol/three.sor.busy.pdf.splot'")) << r.err;
  EXPECT_TRUE(contains(r.err, std::strerror(EISDIR))) << r.err;
}

// --version names the version the results banner shows; tarvex-plot says
// the same and describes its options.
TEST_F(NewcomerCommandLineTest, OneVersionEverywhere) {
  ASSERT_EQ(run(required() + Words{"-o", "r.txt"}).status, 0);
  const std::string results = readFile(at("r.txt"));
  const std::size_t at_version = results.find(" Version ");
  ASSERT_NE(at_version, std::string::npos) << results;
  const std::size_t start = at_version + std::strlen(" Version ");
  const std::string version = results.substr(start, results.find(',', start) - start);
  ASSERT_FALSE(version.empty());

  const ProgramResult iss = run({"--version"});
  EXPECT_EQ(iss.status, 0);
  EXPECT_EQ(iss.out, "tarvex-iss " + version + "\n");

  for (const auto& [args, expected] :
       std::vector<std::pair<Words, Words>>{{{"--version"}, {"tarvex-plot " + version + "\n"}},
                                            {{"--help"}, {"-o <OUT.svg>", "--version", ".splot"}}}) {
    testsupport::Process plot;
    plot.argv = Words{TARVEX_PLOT_PATH} + args;
    plot.cwd = work.path();
    const ProgramResult r = testsupport::runProcess(plot);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const std::string& word : expected) EXPECT_TRUE(contains(r.out, word)) << word << r.out;
  }
}

// Refused chains name their states, numbered from 1 as in the .arm file,
// on standard error; the refusal itself stays on standard output.
TEST_F(NewcomerCommandLineTest, RefusedChainsNameTheirStates) {
  writeFile(at("ssg/c.var"), "up\n1 1 0\n");
  writeFile(at("ssg/c.pvtype"), "Version:1\nNumPV:1\nName:up\nType:3\nNumTimes:0\n");
  struct Case {
    const char* what;
    std::string arm;
    std::string out_start;
    std::string note;
  };
  // Fourteen states: 1 -> 2, and each even state s below 14 -> s + 1; the
  // odd states from 3 and state 14 have no transition out: seven absorbing
  // states, all named.
  std::string chain = "1 14\n";
  for (int s = 1; s <= 14; ++s) {
    chain += std::to_string(s);
    if (s % 2 == 0 && s < 14) chain += " " + std::to_string(s + 1) + " 1.0";
    if (s == 1) chain += " 2 1.0";
    chain += " 0\n";
  }
  // Twelve absorbing states: only the first ten are named.
  std::string many = "1 13\n1";
  for (int s = 2; s <= 13; ++s) many += " " + std::to_string(s) + " 1.0";
  many += " 0\n";
  for (int s = 2; s <= 13; ++s) many += std::to_string(s) + " 0\n";
  const std::vector<Case> cases = {
      {"absorbing states", chain, "ERROR: Iterative steady state solver does not support Markov "
       "chains with absorbing states.\n",
       "The chain has 7 absorbing states (numbered from 1 as in the .arm file): 3, 5, 7, 9, 11, "
       "13, 14.\n"},
      {"more absorbing states than are named", many, "ERROR:",
       "The chain has 12 absorbing states (numbered from 1 as in the .arm file): the first are "
       "2, 3, 4, 5, 6, 7, 8, 9, 10, 11.\n"},
      // {1, 2} and {3, 4, 5, 6, 7, 8, 9} (a cycle), state 10 leads into both.
      {"two closed classes",
       "1 10\n1 2 1.0 0\n2 1 1.0 0\n3 4 1.0 0\n4 5 1.0 0\n5 6 1.0 0\n6 7 1.0 0\n7 8 1.0 0\n"
       "8 9 1.0 0\n9 3 1.0 0\n10 1 1.0 9 1.0 0\n",
       "ERROR: Iterative steady state solver does not support Markov chains with more than one "
       "closed class: this chain has 2 closed classes, of 2 and 7 states.\n",
       "The closed classes (states numbered from 1 as in the .arm file): {1, 2}, "
       "{3, 4, 5, 6, 7, ... of 7}.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(at("ssg/c.arm"), c.arm);
    for (const Words& method : {Words{}, Words{"-j"}}) {
      const ProgramResult r = run(required("c") + method + Words{"-o", "r.txt"});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out.rfind(c.out_start, 0), 0u) << r.out;
      EXPECT_EQ(r.err, c.note + expected::kLongRunHint);
    }
  }
}

}  // namespace
