// The command-line rules tarvex-iss-mpi shares with tarvex-iss, under
// mpirun on two ranks: outputs with nowhere to go and unknown letters
// refused before anything runs, with the pointer to --help after a usage
// text; slips warned about once; and refused chains naming their states.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MpiTestSupport.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramResult;
using testsupport::TempDir;
using testsupport::writeFile;
using Words = std::vector<std::string>;

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";
const std::string kHelpHint = "Run 'tarvex-iss-mpi --help' for a description of every option.\n";

Words operator+(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Words required(const std::string& experiment = "three") {
  return {"-P", "Proj", "-S", "Study", "-E", experiment, "-G", "ssg/", "-s", "sol/"};
}

std::unique_ptr<TempDir> makeRunDirectory() {
  auto dir = std::make_unique<TempDir>();
  std::filesystem::create_directory(dir->file("ssg"));
  std::filesystem::create_directory(dir->file("sol"));
  for (const char* suffix : {".arm", ".var", ".pvtype"}) {
    std::filesystem::copy_file(kFixtures + "three" + suffix, dir->file("ssg/three") + suffix);
  }
  writeFile(dir->file("plain"), "a file, not a directory\n");
  return dir;
}

// Each row: the words after the required options, the exit status, the
// words standard error must hold, each once, and whether the directory is
// left as it was.
TEST(MpiNewcomer, CommandLinesAndWhatTheyEndIn) {
  const std::string missing = std::strerror(ENOENT);
  struct Case {
    Words words;
    int status;
    Words in_err;
    bool unchanged;
  };
  const std::vector<Case> cases = {
      {{"-s", "nonexist/"}, 1, {"-s nonexist/", "directory nonexist", missing}, true},
      {{"-o", "out/r.txt"}, 1, {"-o out/r.txt", "directory out", missing}, true},
      {{"-d", "plain/d.txt"}, 1, {"-d plain/d.txt", std::strerror(ENOTDIR)}, true},
      {{"-epsilon", "1e-6"}, 1,
       {"unknown option letters -e, -p in '-epsilon'", "-s the value 'ilon'", kHelpHint}, true},
      {{"-q"}, 1, {"tarvex-iss-mpi: unknown option letter -q in '-q'", kHelpHint}, true},
      {{"-M", ""}, 1, {"-M '': the method name is empty", kHelpHint}, true},
      {{"-M", "gmress"}, 1, {"Unknown method \"gmress\"", kHelpHint}, true},
      {{"-x", "out/run.json"}, 1, {"-x out/run.json", "directory out", missing}, true},
      {{"-V", "plain/vec.txt"}, 1, {"-V plain/vec.txt", std::strerror(ENOTDIR)}, true},
      {{"-M", "gs", "-M", "jacobi", "-o", "r.txt"}, 0,
       {"-M given with the values 'gs', 'jacobi'; the last, 'jacobi', is used"}, false},
      {{"-o", "r.txt", "stray"}, 0, {"'stray' is neither an option"}, false},
  };
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<Words> args;
  for (const Case& c : cases) {
    dirs.push_back(makeRunDirectory());
    args.push_back(required() + c.words);
  }
  std::vector<std::map<std::string, std::string>> before;
  for (const auto& dir : dirs) before.push_back(mpitest::snapshot(dir->path()));
  const std::vector<ProgramResult> results = mpitest::runAll(dirs, 2, args);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const ProgramResult& r = results[i];
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& word : c.in_err) {
      const std::size_t first = r.err.find(word);
      EXPECT_NE(first, std::string::npos) << word << "\n" << r.err;
      EXPECT_EQ(r.err.find(word, first + 1), std::string::npos) << "repeated: " << r.err;
    }
    if (c.unchanged) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(mpitest::snapshot(dirs[i]->path()), before[i]);
    }
  }
}

// The chains of the sequential test, on two ranks (the states split over
// both): the same refusal, and the same states named on standard error.
TEST(MpiNewcomer, RefusedChainsNameTheirStates) {
  struct Case {
    const char* what;
    std::string arm;
    std::string note;
  };
  // 1 -> 2..7; 2, 4, 6 -> 1; 3, 5, 7 have no transition out.
  const std::vector<Case> cases = {
      {"absorbing states",
       "1 7\n1 2 1.0 3 1.0 4 1.0 5 1.0 6 1.0 7 1.0 0\n2 1 1.0 0\n3 0\n4 1 1.0 0\n5 0\n"
       "6 1 1.0 0\n7 0\n",
       "The chain has 3 absorbing states (numbered from 1 as in the .arm file): 3, 5, 7.\n"},
      // {1, 2} and the cycle 3 -> 4 -> ... -> 9 -> 3; 10 leads into both.
      {"two closed classes",
       "1 10\n1 2 1.0 0\n2 1 1.0 0\n3 4 1.0 0\n4 5 1.0 0\n5 6 1.0 0\n6 7 1.0 0\n7 8 1.0 0\n"
       "8 9 1.0 0\n9 3 1.0 0\n10 1 1.0 9 1.0 0\n",
       "The closed classes (states numbered from 1 as in the .arm file): {1, 2}, "
       "{3, 4, 5, 6, 7, ... of 7}.\n"},
  };
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<Words> args;
  for (const Case& c : cases) {
    dirs.push_back(makeRunDirectory());
    writeFile(dirs.back()->file("ssg/c.arm"), c.arm);
    writeFile(dirs.back()->file("ssg/c.var"), "up\n1 1 0\n");
    writeFile(dirs.back()->file("ssg/c.pvtype"),
              "Version:1\nNumPV:1\nName:up\nType:3\nNumTimes:0\n");
    args.push_back(required("c") + Words{"-o", "r.txt"});
  }
  const std::vector<ProgramResult> results = mpitest::runAll(dirs, 2, args);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(results[i].status, 1);
    EXPECT_EQ(results[i].out.rfind("ERROR: Iterative steady state solver does not support", 0), 0u)
        << results[i].out;
    // Once, from rank 0, before whatever mpirun adds about the status.
    const std::string& err = results[i].err;
    EXPECT_EQ(err.rfind(cases[i].note, 0), 0u) << err;
    EXPECT_EQ(err.find(cases[i].note, 1), std::string::npos) << "repeated: " << err;
  }
}

}  // namespace
