// tarvex-iss-mpi end to end under mpirun with one and two ranks: the same
// files as tarvex-iss, the same results on generated chains, the Krylov
// methods where relaxation fails, and every way a run ends, on all ranks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "MpiTestSupport.h"
#include "support/ExpectedTexts.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TextCompare.h"

namespace {

using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;
using testsupport::writeFile;
using testsupport::maskVolatile;

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";
const std::string kExample = std::string(TARVEX_SOURCE_DIR) + "/examples/machine_repair/";

using expected::kAbsorbing;
using expected::kArmCorrupt;
using expected::kDeterministic;
using expected::kMissingRow;
using expected::kOneState;
using expected::kVarCorrupt;
constexpr const char* kArmSplit = expected::kArmRecordSplit;
constexpr const char* kVarSplit = expected::kVarRecordSplit;

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> options(const std::string& experiment, const std::string& ssg,
                                 const std::string& solver) {
  return {"-P", "Proj", "-S", "Study", "-E", experiment, "-G", ssg, "-s", solver};
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// The type-3 PVs of a chain (all of them for the written chains).
std::vector<std::string> pvNames(const std::string& var_path) {
  std::vector<std::string> names;
  std::istringstream in(readFile(var_path));
  std::string token;
  while (in >> token && std::isalpha(static_cast<unsigned char>(token[0]))) names.push_back(token);
  return names;
}

void expectSameMoments(const std::string& expected_plot, const std::string& actual_plot) {
  const auto expected_points = splotPoints(expected_plot);
  const auto actual_points = splotPoints(actual_plot);
  ASSERT_FALSE(expected_points.empty()) << expected_plot;
  ASSERT_EQ(actual_points.size(), expected_points.size()) << actual_plot;
  for (std::size_t i = 0; i < expected_points.size(); ++i) {
    // The distinct values themselves are data, not results: exactly equal.
    EXPECT_EQ(actual_points[i].first, expected_points[i].first);
    EXPECT_NEAR(actual_points[i].second, expected_points[i].second, 1e-9);
  }
  const auto [mean, variance] = moments(expected_points);
  const auto [actual_mean, actual_variance] = moments(actual_points);
  EXPECT_NEAR(actual_mean, mean, 1e-9 * std::fabs(mean)) << actual_plot;
  EXPECT_NEAR(actual_variance, variance, 1e-9 * std::fabs(variance)) << actual_plot;
}

class MpiRun : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return work.file(name); }
  void makeDirectory(const std::string& name) { std::filesystem::create_directories(at(name)); }
  TempDir work;
};

// With one rank the band is the whole chain, so Gauss-Seidel is the
// sequential SOR sweep and Jacobi the sequential Jacobi sweep: every file
// must be the sequential solver's, apart from times. Each program runs in a
// directory of its own under the same relative names.
TEST_F(MpiRun, OneRankWritesTheSequentialSolversFiles) {
  for (const char* run : {"seq", "mpi"}) {
    makeDirectory(std::string(run) + "/ssg");
    for (const char* suffix : {".arm", ".var", ".pvtype", ".parm"}) {
      std::filesystem::copy_file(kFixtures + std::string("three") + suffix,
                                 at(std::string(run) + "/ssg/three") + suffix);
    }
  }
  const std::vector<std::string> files{"-o", "out/r.txt", "-O", "out/occ.txt", "-d",
                                       "out/debug.txt"};
  for (const auto& [method, mpi_method] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{{{}, "gs"},
                                                                     {{"-j"}, "jacobi"}}) {
    SCOPED_TRACE(mpi_method);
    makeDirectory("seq/out");
    makeDirectory("mpi/out");
    const ProgramResult seq =
        runProgram(at("seq"), options("three", "ssg/", "out/") + method + files);
    ASSERT_EQ(seq.status, 0) << seq.err;
    const ProgramResult mpi = runMpi(
        at("mpi"), 1,
        options("three", "ssg/", "out/") + std::vector<std::string>{"-M", mpi_method} + files);
    ASSERT_EQ(mpi.status, 0) << mpi.err;
    EXPECT_EQ(mpi.out, seq.out);
    // Both name the type-1 PV that they leave out.
    EXPECT_EQ(seq.err, "Not evaluated (type code other than 3): queue\n");
    EXPECT_TRUE(contains(mpi.err, seq.err)) << mpi.err;
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(at("seq/out"))) {
      const std::string name = entry.path().filename().string();
      const std::string expected = readFile(entry.path().string());
      const std::string actual = readFile(at("mpi/out/" + name));
      if (name == "r.txt" || name == "debug.txt") {
        EXPECT_EQ(maskVolatile(actual), maskVolatile(expected)) << name;
      } else {
        EXPECT_EQ(actual, expected) << name;
      }
      ++compared;
    }
    // Results, debug, occupancy, CSV and the two plot files of the one type-3 PV.
    EXPECT_EQ(compared, 6u);
    // The steady state 8/13, 3/13, 2/13.
    EXPECT_TRUE(
        contains(readFile(at("mpi/out/occ.txt")), "0, 0.615385\n1, 0.230769\n2, 0.153846\n"));
    std::filesystem::remove_all(at("seq/out"));
    std::filesystem::remove_all(at("mpi/out"));
  }
}

// One and two ranks against tarvex-iss, both run to a tight accuracy so that
// each is close to the exact vector: means, variances and distribution points
// agree to 1e-9. Jacobi runs with weight 0.8: the machine-repair chain is a
// birth-death chain, periodic, on which plain Jacobi oscillates for ever.
TEST_F(MpiRun, JacobiAndGaussSeidelAgreeWithTheSequentialSolver) {
  makeDirectory("ssg");
  writeChain(at("ssg"), "random", randomChain(300, 3, 7));
  for (const char* suffix : {".arm", ".var", ".pvtype"}) {
    std::filesystem::copy_file(kExample + "machine_repair" + suffix,
                               at("ssg/machine_repair") + suffix);
  }
  for (const std::string chain : {"random", "machine_repair"}) {
    for (const bool jacobi : {false, true}) {
      makeDirectory("seq");
      const std::vector<std::string> settings =
          jacobi ? std::vector<std::string>{"-a", "13", "-w", "0.8"}
                 : std::vector<std::string>{"-a", "13"};
      ASSERT_EQ(runProgram(work.path(), options(chain, "ssg/", "seq/") + settings +
                                            std::vector<std::string>{"-o", "seq/r.txt", "-O",
                                                                     "seq/occ.txt"} +
                                            (jacobi ? std::vector<std::string>{"-j"}
                                                    : std::vector<std::string>{}))
                    .status,
                0);
      ASSERT_TRUE(contains(readFile(at("seq/r.txt")), "Solution converged")) << readFile(at("seq/r.txt"));
      for (const int ranks : {1, 2}) {
        SCOPED_TRACE(chain + (jacobi ? " jacobi " : " gs ") + std::to_string(ranks));
        makeDirectory("mpi");
        const ProgramResult mpi = runMpi(
            work.path(), ranks,
            options(chain, "ssg/", "mpi/") + settings +
                std::vector<std::string>{"-M", jacobi ? "jacobi" : "gs", "-o", "mpi/r.txt", "-O",
                                         "mpi/occ.txt"});
        ASSERT_EQ(mpi.status, 0) << mpi.err;
        const std::string results = readFile(at("mpi/r.txt"));
        EXPECT_TRUE(contains(results, "Solution converged")) << results;
        EXPECT_EQ(lineStartingWith(results, "Number of non-zero elements"),
                  lineStartingWith(readFile(at("seq/r.txt")), "Number of non-zero elements"));
        EXPECT_EQ(readFile(at("mpi/occ.txt")), readFile(at("seq/occ.txt")));
        const std::string stem = chain + (jacobi ? ".jacobi." : ".sor.");
        for (const std::string& pv : pvNames(at("ssg/" + chain + ".var"))) {
          expectSameMoments(at("seq/" + stem + pv + ".pdf.splot"),
                            at("mpi/" + stem + pv + ".pdf.splot"));
        }
        std::filesystem::remove_all(at("mpi"));
      }
      std::filesystem::remove_all(at("seq"));
    }
  }
}

// On this tandem queue the Jacobi iteration is periodic (every transition
// moves n1 + 2·n2 up by one, modulo 3) and Gauss-Seidel in the natural order
// does not settle either; the Krylov methods solve it.
TEST_F(MpiRun, KrylovMethodsSolveTheTandemQueueThatRelaxationCannot) {
  makeDirectory("ssg");
  makeDirectory("seq");
  const TestChain chain = tandemQueue(5, 7, 1.0, 3.0, 0.5);
  writeChain(at("ssg"), "tandem", chain);
  for (const std::vector<std::string>& method :
       {std::vector<std::string>{}, std::vector<std::string>{"-j"}}) {
    const ProgramResult seq = runProgram(work.path(), options("tandem", "ssg/", "seq/") + method +
                                                          std::vector<std::string>{"-m", "100000"});
    EXPECT_EQ(seq.status, 0);
    EXPECT_TRUE(contains(seq.out, "Solution did not converge in 100000 iterations.\n"));
  }

  const std::vector<double> exact = denseSteadyState(chain);
  for (const auto& [method, ranks] :
       std::vector<std::pair<std::string, int>>{{"gmres", 1}, {"gmres", 2}, {"bicgstab", 2}}) {
    SCOPED_TRACE(method + " " + std::to_string(ranks));
    makeDirectory("mpi");
    const ProgramResult mpi =
        runMpi(work.path(), ranks,
               options("tandem", "ssg/", "mpi/") +
                   std::vector<std::string>{"-M", method, "-a", "12", "-o", "mpi/r.txt"});
    ASSERT_EQ(mpi.status, 0) << mpi.err;
    const std::string results = readFile(at("mpi/r.txt"));
    EXPECT_TRUE(contains(results, "Solution converged in ")) << results;
    EXPECT_FALSE(lineStartingWith(results, "Relative residual: ").empty()) << results;
    // The PV "index" is the state number, so its probability points are π.
    const auto points = splotPoints(at("mpi/tandem." + method + ".index.pdf.splot"));
    ASSERT_EQ(points.size(), exact.size());
    for (std::size_t i = 0; i < exact.size(); ++i) {
      EXPECT_EQ(points[i].first, static_cast<double>(i));
      EXPECT_NEAR(points[i].second, exact[i], 1e-9) << "state " << i;
    }
    std::filesystem::remove_all(at("mpi"));
  }
}

// The scanners stop at "--"; what follows is PETSc's.
TEST_F(MpiRun, WordsAfterTheDoubleDashGoToPetscOnly) {
  makeDirectory("ssg");
  makeDirectory("out");
  writeChain(at("ssg"), "random", randomChain(40, 2, 3));
  const ProgramResult gs = runMpi(
      work.path(), 2,
      options("random", "ssg/", "out/") + std::vector<std::string>{"-o", "out/r.txt", "--", "-j"});
  ASSERT_EQ(gs.status, 0) << gs.err;
  EXPECT_TRUE(contains(readFile(at("out/r.txt")), "ITERATIVE SOR STEADY STATE SOLVER"));
  const ProgramResult gmres = runMpi(work.path(), 2,
                                     options("random", "ssg/", "out/") +
                                         std::vector<std::string>{"-M", "gmres", "--",
                                                                  "-ksp_monitor"});
  ASSERT_EQ(gmres.status, 0) << gmres.err;
  EXPECT_TRUE(contains(gmres.out, "KSP Residual norm")) << gmres.out;
  EXPECT_TRUE(contains(gmres.out, "Solution converged in ")) << gmres.out;
}

// As the content of a file: a link to /proc/self/mem, whose reading fails
// with an I/O error (and which tells size 0), or a named pipe with no writer.
constexpr const char* kReadError = "(read error)";
constexpr const char* kPipe = "(pipe)";

struct BadFileCase {
  const char* what;
  const char* arm;  // null: no .arm file
  const char* var;  // null: no .var file
  const char* out;  // "@" stands for the .arm path
  const char* err;  // a piece of standard error (mpirun adds its own notice)
  const char* det = nullptr;  // null: no .det file
  const char* pvtype = "Version:1\nNumPV:0\n";
};

constexpr const char* kThreeStateArm = "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 2 1.0 0\n";

const BadFileCase kBadFiles[] = {
    {"deterministic marker", kThreeStateArm, "", kDeterministic, "", ""},
    {"no .arm file", nullptr, "", "Error reading file @.\n", ""},
    {"one state", "1 1\n1 2 1.0 0\n", "", "", kOneState},
    {"no states", "1 0\n", "", "", kArmCorrupt},
    {"empty file", "", "", "", kArmCorrupt},
    {"header not numbers", "one 3\n", "", "", kArmCorrupt},
    {"row 3 absent", "1 4\n1 0\n2 0\n4 0\n3 0\n", "", kMissingRow, ""},
    {"rows out of order", "1 2\n2 0\n1 0\n", "", kMissingRow, ""},
    {"row number overflows", "1 2\n99999999999 0\n2 0\n", "", "", kArmCorrupt},
    {"ends before the last closing 0", "1 2\n1 2 1.0 0\n2 1 1.0", "", "", kArmCorrupt},
    {"ends inside an entry, then blank lines", "1 2\n1 2\n\n\n", "", "", kArmCorrupt},
    {"rate not a number", "1 2\n1 2 x 0\n2 0\n", "", "", kArmCorrupt},
    {"column glued to text", "1 2\n1 2x 1.0 0\n2 0\n", "", "", kArmCorrupt},
    {"column above n", "1 2\n1 3 1.0 0\n2 0\n", "", "", kArmCorrupt},
    {"fewer rows than the header says", "1 2000000000\n1 0\n2 0\n", "", "", kArmCorrupt},
    {"later rank's last row bad", "1 4\n1 2 1.0 0\n2 3 1.0 0\n3 4 1.0 0\n4 1 x 0\n", "", "",
     kArmCorrupt},
    {"row record over two lines", "1 3\n1 2 0.5\n3 1.25 0\n2 1 2.0 0\n3 1 4.0 2 1.0 0\n", "", "",
     kArmSplit},
    {"no .var file", kThreeStateArm, nullptr, "", kVarCorrupt},
    {"value not a number", kThreeStateArm, "A 1 x 1\n", "", kVarCorrupt},
    {"record cut short at the end", kThreeStateArm, "A B 1 0.5 1.5 2.0\n", "", kVarCorrupt},
    {"first state above n", kThreeStateArm, "A 4 1 1\n", "", kVarCorrupt},
    {"later state above n", kThreeStateArm, "A 1 1 1 9 1 1\n", "", kVarCorrupt},
    {"later state on its own line above n", kThreeStateArm, "A\n1 1 1\n2 1 1\n9 1 1\n", "",
     kVarCorrupt},
    {"record over two lines", kThreeStateArm, "A B\n1 1 1\n1 1\n2 1 1 1 1\n", "", kVarSplit},
    // A read error is not the end of the file.
    {".arm that cannot be read", kReadError, "", "", kArmCorrupt},
    {".var that cannot be read", kThreeStateArm, kReadError, "", kVarCorrupt},
    // Opening a pipe would wait for a writer that never comes.
    {".arm that is a pipe", kPipe, "", "", "ERROR: ssg/model.arm is not a regular file.\n"},
    {".var that is a pipe", kThreeStateArm, kPipe, "", kVarCorrupt},
    {".det that is a pipe", kThreeStateArm, "", "", "ERROR: ssg/model.det is not a regular file.\n",
     kPipe},
    {"negative rate", "1 3\n1 2 0.5 3 1.25 0\n2 1 -2.0 0\n3 1 4.0 2 1.0 0\n", "", "", kArmCorrupt},
    {"rewards whose sum overflows", kThreeStateArm, "A\n1 1.5e308 1.5e308\n", "", kVarCorrupt},
    {"variable named twice", kThreeStateArm, "A A\n1 0 1 0 0\n", "", kVarCorrupt},
    {"variable name leaving the solver directory", kThreeStateArm, "a/../../x\n1 0 1\n", "",
     kVarCorrupt},
    // A type file that exists must be read completely.
    {".pvtype cut short", kThreeStateArm, "busy\n1 0 1\n", "",
     "  in ssg/model.pvtype, line 5, at the end of the file: expected NumTimes\n", nullptr,
     "Version:1\nNumPV:1\nName:busy\nType:3\n"},
    {".pvtype naming another variable", kThreeStateArm, "busy\n1 0 1\n", "",
     "  in ssg/model.pvtype, line 3, at \"Name:idle\": expected the PV named busy\n", nullptr,
     "Version:1\nNumPV:1\nName:idle\nType:3\nNumTimes:0\n"},
};

// The sequential reader's checks and messages hold under two ranks, with
// every rank ending with status 1; the split-record refusals are the
// distributed reader's own.
// The runs mostly wait on MPI's start-up, so they go several at a time.
TEST(MpiBadFiles, EachBadFileEndsEveryRankWithItsMessage) {
  constexpr std::size_t kCount = std::size(kBadFiles);
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::future<ProgramResult>> runs;
  for (const BadFileCase& c : kBadFiles) {
    dirs.push_back(std::make_unique<TempDir>());
    const TempDir& dir = *dirs.back();
    std::filesystem::create_directory(dir.file("ssg"));
    for (const auto& [content, name] :
         {std::pair{c.arm, "ssg/model.arm"}, std::pair{c.var, "ssg/model.var"},
          std::pair{c.det, "ssg/model.det"}}) {
      if (content == kReadError) {
        std::filesystem::create_symlink("/proc/self/mem", dir.file(name));
      } else if (content == kPipe) {
        ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0644), 0);
      } else if (content != nullptr) {
        writeFile(dir.file(name), content);
      }
    }
    writeFile(dir.file("ssg/model.pvtype"), c.pvtype);
  }
  constexpr std::size_t kAtOnce = 6;
  std::vector<ProgramResult> results;
  for (std::size_t first = 0; first < kCount; first += kAtOnce) {
    runs.clear();
    for (std::size_t i = first; i < std::min(kCount, first + kAtOnce); ++i) {
      runs.push_back(std::async(std::launch::async, [&, i] {
        return runMpi(dirs[i]->path(), 2, options("model", "ssg/", "./"));
      }));
    }
    for (auto& run : runs) results.push_back(run.get());
  }
  for (std::size_t i = 0; i < kCount; ++i) {
    const BadFileCase& c = kBadFiles[i];
    const ProgramResult& r = results[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.status, 1);
    std::string out = c.out;
    if (const auto at = out.find('@'); at != std::string::npos) out.replace(at, 1, "ssg/model.arm");
    EXPECT_EQ(r.out, out);
    EXPECT_TRUE(contains(r.err, c.err)) << r.err;
  }
}

// Several records on one line are fine: only a record cut by a line end is not.
TEST(MpiBadFiles, SeveralRecordsOnOneLineAreRead) {
  TempDir dir;
  writeFile(dir.file("m.arm"), "1 3 1 2 0.5 3 1.25 0 2 1 2.0 0\n3 1 4.0 2 1.0 0\n");
  writeFile(dir.file("m.var"), "busy 1 0 1 2 0 0\n3 0 0\n");
  writeFile(dir.file("m.pvtype"), "Version:1\nNumPV:1\nName:busy\nType:3\nNumTimes:0\n");
  const ProgramResult r = runMpi(dir.path(), 2, options("m", "./", "./") +
                                                     std::vector<std::string>{"-O", "occ.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(readFile(dir.file("occ.txt")), "0, 0.615385\n1, 0.230769\n2, 0.153846\n"));
  // busy is 1 in state 1 only: mean 8/13, variance 40/169.
  EXPECT_TRUE(contains(r.out, "Mean                 :  6.153846e-01\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "Variance             :  2.366864e-01\n")) << r.out;
}

// A later record of a state replaces an earlier one, whichever process read
// each: with two processes the first three records below fall to rank 0 and
// the last three to rank 1; rank 0 owns states 1 and 2, rank 1 state 3.
TEST(MpiBadFiles, LaterRecordOfAStateWinsAcrossProcesses) {
  TempDir dir;
  writeFile(dir.file("m.arm"), kThreeStateArm);
  writeFile(dir.file("m.var"), "busy\n3 5 0\n1 4 0\n1 0 0\n3 8 0\n1 1 0\n3 0 0\n");
  writeFile(dir.file("m.pvtype"), "Version:1\nNumPV:1\nName:busy\nType:3\nNumTimes:0\n");
  const ProgramResult r = runMpi(dir.path(), 2, options("m", "./", "./"));
  ASSERT_EQ(r.status, 0) << r.err;
  // busy ends as 1 in state 1 and 0 elsewhere: mean 8/13, variance 40/169.
  EXPECT_TRUE(contains(r.out, "Mean                 :  6.153846e-01\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "Variance             :  2.366864e-01\n")) << r.out;
}

struct EndCase {
  const char* what;
  std::vector<std::string> extra;
  const char* out;      // a piece of standard output
  const char* err;      // a piece of standard error
  const char* results;  // a piece of r.txt, when the run got as far as opening it
};

// Runs that end early end on both ranks with rank 0's message, never hang.
TEST(MpiEnds, EveryRankEndsWithTheSameStatus) {
  const EndCase cases[] = {
      {"a required option missing", {"-P"}, "", expected::kUsageStart, nullptr},
      {"unknown method", {"-M", "sor"}, "", "Unknown method \"sor\" for -M", nullptr},
      // A missing directory is refused before loading; a name taken by a
      // directory fails only when the file is opened.
      {"solver directory missing", {"-s", "missing/"}, "", "the directory missing", nullptr},
      {"results file cannot be written",
       {"-o", "taken"},
       expected::kOutputFileEnd,
       "can't open 'taken'",
       nullptr},
      {"plot file cannot be written",
       {"-o", "r.txt"},
       "",
       "can't open './three.sor.busy.pdf.splot'",
       expected::kPlotFileEnd},
      {"absorbing state", {"-E", "absorbing", "-o", "r.txt"}, kAbsorbing, "", kAbsorbing},
      {"PETSc option it cannot use",
       {"-M", "gmres", "--", "-ksp_type", "nonsense"},
       "",
       "Unable to find requested KSP type nonsense",
       nullptr},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const char* suffix : {".arm", ".var", ".pvtype"}) {
      std::filesystem::copy_file(kFixtures + std::string("three") + suffix,
                                 dir.file("three") + suffix);
    }
    // State 3 has no way out.
    writeFile(dir.file("absorbing.arm"), "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 0\n");
    std::filesystem::copy_file(dir.file("three.var"), dir.file("absorbing.var"));
    std::filesystem::copy_file(dir.file("three.pvtype"), dir.file("absorbing.pvtype"));
    std::filesystem::create_directory(dir.file("taken"));
    // The first plot file of a run of "three" (the other cases end before it).
    std::filesystem::create_directory(dir.file("three.sor.busy.pdf.splot"));
    std::vector<std::string> args = options("three", "./", "./");
    if (c.extra.size() == 1) {
      // Drop the named option and its value.
      const auto at = std::find(args.begin(), args.end(), c.extra[0]);
      args.erase(at, at + 2);
    } else {
      args = args + c.extra;
    }
    const ProgramResult r = runMpi(dir.path(), 2, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, c.out)) << r.out;
    EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    if (c.results != nullptr) {
      const std::string results = readFile(dir.file("r.txt"));
      EXPECT_TRUE(contains(results, c.results)) << results;
    }
  }
}

}  // namespace

namespace {

constexpr const char* kTwoClasses = expected::kTwoClassesOfTwoStates;

struct ClassCase {
  const char* what;
  const char* arm;
  const char* refusal;    // null: solved
  const char* occupancy;  // when solved: the end of the occupancy file
};

// Chains with several closed classes are refused by every method, as by the
// sequential solver; chains with one are solved, and the Krylov methods fix
// a state of that class even where a transient state gathers the most
// probability on the way. Both ends of the file outside the closed class
// make the components be counted on rank 0.
const ClassCase kClassCases[] = {
    {"two pairs", "1 4\n1 2 1.0 0\n2 1 2.0 0\n3 4 1.0 0\n4 3 3.0 0\n", kTwoClasses, nullptr},
    {"two pairs joined by entries of rate 0",
     "1 4\n1 2 1.0 3 0 0\n2 1 2.0 0\n3 4 1.0 0\n4 3 3.0 1 0.0 0\n", kTwoClasses, nullptr},
    {"two pairs between transient end states",
     "1 6\n1 2 1.0 5 1.0 0\n2 3 1.0 0\n3 2 1.0 0\n4 5 1.0 0\n5 4 1.0 0\n6 1 1.0 0\n", kTwoClasses,
     nullptr},
    // {2, 3} with rates 1 and 2 out of its states: 2/3 and 1/3 by balance.
    {"one pair between transient end states",
     "1 5\n1 2 1.0 0\n2 3 1.0 0\n3 2 2.0 0\n4 3 1.0 0\n5 4 1.0 0\n", nullptr,
     "Number of States: 5\n0, 0.000000\n1, 0.666667\n2, 0.333333\n3, 0.000000\n4, 0.000000\n"},
    // State 1 takes rate 100 from state 2 and leaks 0.001 into {3, 4}: after a
    // few sweeps it is the largest, yet it ends with probability 0.
    {"transient state with the largest inflow",
     "1 4\n1 2 1.0 3 0.001 0\n2 1 100.0 0\n3 4 1.0 0\n4 3 2.0 0\n", nullptr,
     "Number of States: 4\n0, 0.000000\n1, 0.000000\n2, 0.666667\n3, 0.333333\n"},
};

}  // namespace

TEST(MpiClosedClasses, SeveralClosedClassesAreRefusedOneIsSolved) {
  struct Run {
    const ClassCase* chain;
    std::vector<std::string> method;
    int ranks;
  };
  // Jacobi damped: undamped, it oscillates on a pair for ever.
  const std::vector<std::vector<std::string>> methods = {
      {"-M", "gs"}, {"-M", "jacobi", "-w", "0.8"}, {"-M", "gmres"}};
  std::vector<Run> plan;
  for (const ClassCase& c : kClassCases) {
    for (const auto& method : methods) plan.push_back({&c, method, 2});
    // One rank: the whole search without a message between ranks.
    plan.push_back({&c, methods.back(), 1});
  }
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (const Run& run : plan) {
    dirs.push_back(std::make_unique<TempDir>());
    writeFile(dirs.back()->file("c.arm"), run.chain->arm);
    writeFile(dirs.back()->file("c.var"), "up\n1 1 0\n");
    writeFile(dirs.back()->file("c.pvtype"), "Version:1\nNumPV:1\nName:up\nType:3\nNumTimes:0\n");
  }
  constexpr std::size_t kAtOnce = 6;
  std::vector<ProgramResult> results;
  for (std::size_t first = 0; first < plan.size(); first += kAtOnce) {
    std::vector<std::future<ProgramResult>> runs;
    for (std::size_t i = first; i < std::min(plan.size(), first + kAtOnce); ++i) {
      runs.push_back(std::async(std::launch::async, [&, i] {
        return runMpi(dirs[i]->path(), plan[i].ranks,
                      options("c", "./", "./") + plan[i].method +
                          std::vector<std::string>{"-a", "12", "-o", "r.txt", "-O", "occ.txt"});
      }));
    }
    for (auto& run : runs) results.push_back(run.get());
  }
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const ClassCase& c = *plan[i].chain;
    const ProgramResult& r = results[i];
    SCOPED_TRACE(std::string(c.what) + ", " + plan[i].method[1] + ", " +
                 std::to_string(plan[i].ranks) + " ranks");
    if (c.refusal != nullptr) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, c.refusal);
      const std::string results_text = readFile(dirs[i]->file("r.txt"));
      EXPECT_TRUE(contains(results_text, c.refusal)) << results_text;
      EXPECT_FALSE(contains(results_text, "Solution")) << results_text;
    } else {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_TRUE(contains(readFile(dirs[i]->file("r.txt")), "Solution converged in "));
      const std::string occupancy = readFile(dirs[i]->file("occ.txt"));
      EXPECT_TRUE(contains(occupancy, c.occupancy)) << occupancy;
    }
  }
}
