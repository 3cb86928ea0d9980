// tarvex-iss-mpi's command line and output files under mpirun: the command
// lines tarvex-iss refuses are refused with its messages before anything
// runs, an iteration limit is never reported as convergence, an output never
// replaces an input, a write that fails ends the run with status 1, and a
// run that ends without results leaves the earlier files as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MpiTestSupport.h"
#include "support/MountNamespace.h"
#include "support/ExpectedTexts.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using mpitest::runAll;
using mpitest::snapshot;

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";

// The three-state fixture: steady state 8/13, 3/13, 2/13 with one type-3
// PV, busy, so that a gs run writes sol/three.sor.busy.{pdf,cdf}.splot.
std::vector<std::string> baseOptions() {
  return {"-P", "Proj", "-S", "Study", "-E", "three", "-G", "ssg/", "-s", "sol/"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// A run directory: ssg/ with the fixture, sol/ with earlier outputs of the
// same names a gs run writes, each holding a line no run would write.
std::unique_ptr<TempDir> makeRunDirectory() {
  auto dir = std::make_unique<TempDir>();
  std::filesystem::create_directory(dir->file("ssg"));
  for (const char* suffix : {".arm", ".var", ".pvtype", ".parm"}) {
    std::filesystem::copy_file(kFixtures + "three" + suffix, dir->file("ssg/three") + suffix);
  }
  for (const char* name : {"r.txt", "r.csv", "occ.txt", "vec.txt", "run.json", "debug.txt",
                           "three.sor.busy.pdf.splot", "three.sor.busy.cdf.splot"}) {
    writeFile(dir->file(std::string("sol/") + name), std::string("earlier ") + name + "\n");
  }
  return dir;
}

struct RefusedCase {
  const char* what;
  std::vector<std::string> args;  // after the base options (or instead of them: `replace`)
  std::string first_line;         // of standard error
  bool replace = false;
};

// What tarvex-iss refuses, refused alike: status 1, its message first on
// standard error (once, from rank 0), nothing on standard output, and not a
// byte changed in the directory, earlier outputs included.
TEST(MpiCommandLine, RefusedCommandLinesEndBeforeAnythingIsWritten) {
  const std::string weight = "the relaxation weight must be a finite number above 0 (default 1)\n";
  const std::string digits =
      "-a takes the number of decimal digits of the accuracy, a whole number of at least 1";
  const RefusedCase cases[] = {
      {"weight 0", {"-w", "0"}, "tarvex-iss-mpi: option -w '0': " + weight},
      {"weight not a number", {"-w", "abc"}, "tarvex-iss-mpi: option -w 'abc': " + weight},
      {"weight not finite, with -M", {"-M", "jacobi", "-w", "inf"},
       "tarvex-iss-mpi: option -w 'inf': " + weight},
      {"accuracy 0 digits", {"-a", "0"},
       "tarvex-iss-mpi: option -a '0': " + digits + " (-a 12 for an accuracy of 1e-12)\n"},
      {"accuracy as a number", {"-a", "1e-12"},
       "tarvex-iss-mpi: option -a '1e-12': " + digits + " (for an accuracy of 1e-12 write -a 12)\n"},
      {"limit with trailing text", {"-m", "5000x"},
       "tarvex-iss-mpi: option -m '5000x': the maximum number of iterations must be a whole "
       "number\n"},
      {"a --word", {"--jacobi"}, "tarvex-iss-mpi: unknown option '--jacobi'\n"},
      // The method is part of the command line: refused before the state
      // space is looked for (there is none here).
      {"unknown method",
       {"-P", "Proj", "-S", "Study", "-E", "nosuch", "-G", "ssg/", "-s", "sol/", "-M", "gmress"},
       "Unknown method \"gmress\" for -M: use jacobi, gs, gmres or bicgstab.\n",
       true},
      // The shared scanners would read "acobi" as letters: -o would get "bi".
      {"method glued to -M", {"-Mjacobi"},
       "tarvex-iss-mpi: option -M in '-Mjacobi': give its value as a separate word (-M jacobi)\n"},
      {"required option missing",
       {"-P", "Proj", "-E", "three", "-G", "ssg/", "-s", "sol/"},
       "tarvex-iss-mpi: missing required option -S\n",
       true},
      {"vector file is the .arm file", {"-V", "ssg/three.arm"},
       "ERROR: the vector file ssg/three.arm is the same file as the state space file "
       "ssg/three.arm; nothing was written.\n"},
      {"export file is the occupancy file", {"-O", "sol/occ.txt", "-x", "sol/occ.txt"},
       "ERROR: the export file sol/occ.txt is the same file as the state occupancy file "
       "sol/occ.txt; nothing was written.\n"},
      {"occupancy file is the .var file", {"-O", "ssg/three.var"},
       "ERROR: the state occupancy file ssg/three.var is the same file as the performance "
       "variable file ssg/three.var; nothing was written.\n"},
      {"results file is the .arm file by another name", {"-o", "ssg/../ssg/three.arm"},
       "ERROR: the results file ssg/../ssg/three.arm is the same file as the state space file "
       "ssg/three.arm; nothing was written.\n"},
      {"debug file is the comment file", {"-K", "r.txt", "-d", "sol/r.txt"},
       "ERROR: the debug file sol/r.txt is the same file as the comment file sol/r.txt; nothing "
       "was written.\n"},
      {"results file is a plot file", {"-o", "sol/three.sor.busy.cdf.splot"},
       "ERROR: the plot file sol/three.sor.busy.cdf.splot is the same file as the results file "
       "sol/three.sor.busy.cdf.splot; nothing was written.\n"},
      // PETSc writes its log when it finalises, over the finished outputs.
      {"PETSc log over the CSV", {"-o", "sol/r.txt", "--", "-log_view", ":sol/r.csv"},
       "ERROR: the file of PETSc option -log_view sol/r.csv is the same file as the "
       "comma-separated results file sol/r.csv; nothing was written.\n"},
      {"PETSc monitor into the .arm file", {"--", "-ksp_monitor", "ascii:ssg/three.arm"},
       "ERROR: the file of PETSc option -ksp_monitor ssg/three.arm is the same file as the "
       "state space file ssg/three.arm; nothing was written.\n"},
      // Copied into every plot file, whose lines it would break.
      {"newline in the project name",
       {"-P", "p\nTime: 99", "-S", "Study", "-E", "three", "-G", "ssg/", "-s", "sol/"},
       "tarvex-iss-mpi: -P 'p\\nTime: 99': the name contains a control character\n",
       true},
  };
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::vector<std::string>> args;
  for (const RefusedCase& c : cases) {
    dirs.push_back(makeRunDirectory());
    args.push_back(c.replace ? c.args : baseOptions() + c.args);
  }
  std::vector<std::map<std::string, std::string>> before;
  for (const auto& dir : dirs) before.push_back(snapshot(dir->path()));
  const std::vector<ProgramResult> results = runAll(dirs, 2, args);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const ProgramResult& r = results[i];
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, cases[i].first_line.size()), cases[i].first_line) << r.err;
    EXPECT_EQ(r.err.find(cases[i].first_line, 1), std::string::npos) << "repeated: " << r.err;
    EXPECT_EQ(snapshot(dirs[i]->path()), before[i]);
  }
}

// One directory under two names (a bind mount): outputs that do not exist
// yet are one file there, as tarvex-iss sees them.
TEST(MpiCommandLine, OutputsInABindMountedDirectoryAreOneFile) {
  auto dir = makeRunDirectory();
  std::filesystem::create_directory(dir->file("A"));
  std::filesystem::create_directory(dir->file("B"));
  const std::string unavailable = testsupport::bindMountUnavailable(dir->path());
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  const auto before = snapshot(dir->path());
  const ProgramResult r =
      runMpi(dir->path(), 2,
             baseOptions() + std::vector<std::string>{"-o", "A/r.txt", "-O", "B/r.txt"},
             testsupport::withBindMount(dir->file("A"), dir->file("B")));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("ERROR: the state occupancy file B/r.txt is the same file as the results "
                        "file A/r.txt; nothing was written.\n",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(snapshot(dir->path()), before);
}

// A warning comes once, from rank 0, as tarvex-iss words it (an unknown
// letter, once warned about, is now refused: MpiNewcomerTests); -M and its
// value are this program's own and get no word.
TEST(MpiCommandLine, WarningComesOnceAndOwnOptionIsKnown) {
  auto dir = makeRunDirectory();
  const ProgramResult r =
      runMpi(dir->path(), 2,
             baseOptions() + std::vector<std::string>{"-v", "10", "-M", "jacobi", "-w", "0.8",
                                                      "-o", "sol/r.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string warning = "tarvex-iss-mpi: warning: '-v 10': ";
  const std::size_t first = r.err.find(warning);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << "repeated: " << r.err;
  EXPECT_FALSE(contains(r.err, "-M")) << r.err;
  EXPECT_TRUE(contains(readFile(dir->file("sol/r.txt")), "ITERATIVE JACOBI STEADY STATE SOLVER"));
}

// A limit of 0 or below still does one sweep, and one sweep from the
// uniform vector (1/3 each) is far from 8/13, 3/13, 2/13: not converged.
TEST(MpiOutputs, OneSweepUnderAnIterationLimitIsNotConvergence) {
  const std::vector<std::vector<std::string>> limits = {
      {"-m", "0"}, {"-m", "-5"}, {"-M", "jacobi", "-m", "0"}, {"-j", "-m", "-5"}};
  for (const int ranks : {1, 2}) {
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::vector<std::string>> args;
    for (const auto& limit : limits) {
      dirs.push_back(makeRunDirectory());
      args.push_back(baseOptions() + limit + std::vector<std::string>{"-o", "sol/r.txt"});
    }
    const std::vector<ProgramResult> results = runAll(dirs, ranks, args);
    for (std::size_t i = 0; i < limits.size(); ++i) {
      SCOPED_TRACE(limits[i][limits[i].size() - 1] + " on " + std::to_string(ranks) + " ranks");
      ASSERT_EQ(results[i].status, 0) << results[i].err;
      const std::string text = readFile(dirs[i]->file("sol/r.txt"));
      EXPECT_TRUE(contains(text, "Solution did not converge in 1 iterations.\n")) << text;
      EXPECT_FALSE(contains(text, "Solution converged")) << text;
    }
  }
}

// A write that fails ends the run with status 1 and names the file; no
// companion CSV appears beside a device; the staged outputs (CSV, occupancy,
// vector, plot files) keep their earlier content.
TEST(MpiOutputs, FailedWriteEndsTheRunAndKeepsEarlierOutputs) {
  const std::vector<std::vector<std::string>> cases = {
      {"-o", "/dev/full"},
      {"-o", "sol/r.txt", "-O", "/dev/full"},
      {"-o", "sol/r.txt", "-O", "sol/occ.txt", "-d", "/dev/full"},
      {"-o", "sol/r.txt", "-O", "sol/occ.txt", "-V", "/dev/full"},
  };
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::vector<std::string>> args;
  for (const auto& c : cases) {
    dirs.push_back(makeRunDirectory());
    args.push_back(baseOptions() + c);
  }
  std::vector<std::map<std::string, std::string>> before;
  for (const auto& dir : dirs) before.push_back(snapshot(dir->path()));
  const std::vector<ProgramResult> results = runAll(dirs, 2, args);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i][cases[i].size() - 2] + " /dev/full");
    EXPECT_EQ(results[i].status, 1);
    EXPECT_TRUE(contains(results[i].err,
                         "can't write file /dev/full\nfatal_error: program is being terminated\n"))
        << results[i].err;
    // The results file is written as the run goes, as tarvex-iss writes it.
    auto after = snapshot(dirs[i]->path());
    after.erase("sol/r.txt");
    auto expected = before[i];
    expected.erase("sol/r.txt");
    EXPECT_EQ(after, expected);
  }
  EXPECT_FALSE(std::filesystem::exists("/dev/full.csv"));
}

// A run that ends without results, refused or aborted, leaves the earlier
// CSV, occupancy, vector, export and plot files as they were and no temporary file beside
// them; only the results text, written as it goes, says what happened.
TEST(MpiOutputs, RunWithoutResultsLeavesEarlierOutputsAsTheyWere) {
  struct Case {
    const char* what;
    int ranks;
    bool absorbing;                  // state 3 has no way out
    std::vector<std::string> extra;  // after the outputs
    const char* out;                 // a piece of standard output
    const char* err;                 // a piece of standard error
  };
  const char* const absorbing = expected::kAbsorbing;
  // PETSc rejects the option only once the outputs are open: the job is
  // aborted from every process.
  const std::vector<Case> cases = {
      {"absorbing chain", 1, true, {}, absorbing, ""},
      {"absorbing chain", 2, true, {}, absorbing, ""},
      {"PETSc error", 2, false, {"-M", "gmres", "--", "-ksp_type", "nonsense"}, "",
       "Unable to find requested KSP type nonsense"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.ranks) + " ranks");
    auto dir = makeRunDirectory();
    if (c.absorbing) {
      writeFile(dir->file("ssg/three.arm"), "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 0\n");
    }
    auto before = snapshot(dir->path());
    const ProgramResult r = runMpi(
        dir->path(), c.ranks,
        baseOptions() +
            std::vector<std::string>{"-o", "sol/r.txt", "-O", "sol/occ.txt", "-V", "sol/vec.txt",
                                     "-x", "sol/run.json"} +
            c.extra);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, c.out)) << r.out;
    EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    if (c.absorbing) {
      EXPECT_TRUE(contains(readFile(dir->file("sol/r.txt")), absorbing));
    }
    auto after = snapshot(dir->path());
    after.erase("sol/r.txt");
    before.erase("sol/r.txt");
    EXPECT_EQ(after, before);
  }
}

}  // namespace
