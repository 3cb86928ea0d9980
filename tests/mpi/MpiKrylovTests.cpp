// BiCGStab solves what GMRES solves, on one and two ranks; a Krylov solve
// that does not converge names PETSc's reason and is never "converged"; and
// the distributed solver gives the sequential solver's warning and hints.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "MpiTestSupport.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::TempDir;

const std::string kMm1k = std::string(TARVEX_SOURCE_DIR) + "/examples/mm1k/";

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

std::vector<std::string> options(const std::string& experiment, const std::string& ssg,
                                 std::vector<std::string> extra) {
  std::vector<std::string> args = {"-P", "p", "-S", "s", "-E", experiment, "-G", ssg,
                                   "-s", "out/", "-o", "out/r.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Blocks of birth-death states joined in a ring by weak, unequal rates.
TestChain nearlyDecomposable(int blocks, int size, double coupling) {
  TestChain c;
  c.states = blocks * size;
  for (int b = 0; b < blocks; ++b) {
    const int first = b * size;
    for (int k = 0; k < size; ++k) {
      if (k + 1 < size) c.transitions.push_back({first + k, first + k + 1, 1.0});
      if (k > 0) c.transitions.push_back({first + k, first + k - 1, 1.2});
    }
    c.transitions.push_back({first + size - 1, ((b + 1) % blocks) * size, coupling * (1 + b % 4)});
    c.transitions.push_back({first, ((b + blocks - 1) % blocks) * size + size - 1, coupling});
  }
  c.pv_names = {"index"};
  c.pv_values.resize(1);
  for (int i = 0; i < c.states; ++i) c.pv_values[0].push_back(i);
  return c;
}

// Before, BiCGStab broke down after a step or two on both chains (the
// M/M/1/K queue on two ranks, the tandem queue on any) and wrote wrong means.
TEST(MpiKrylov, BicgstabSolvesWhatGmresSolvesOnOneAndTwoRanks) {
  TempDir work;
  std::filesystem::create_directories(work.file("ssg"));
  std::filesystem::create_directories(work.file("out"));
  const TestChain tandem = tandemQueue(30, 30, 1.0, 1.5, 1.2);
  writeChain(work.file("ssg"), "tandem", tandem);
  const TestChain ncd = nearlyDecomposable(10, 20, 1e-3);
  writeChain(work.file("ssg"), "ncd", ncd);
  struct Case {
    std::string experiment, ssg;
    std::vector<double> exact;
    std::string pv;
  };
  const std::vector<Case> cases = {
      // π_k = (1/2)^k / (31/16): the closed form of the example's README.
      {"mm1k", kMm1k, {16 / 31.0, 8 / 31.0, 4 / 31.0, 2 / 31.0, 1 / 31.0}, "customers"},
      {"tandem", "ssg/", denseSteadyState(tandem), "index"},
      {"ncd", "ssg/", denseSteadyState(ncd), "index"},
  };
  for (const Case& c : cases) {
    for (const int ranks : {1, 2}) {
      SCOPED_TRACE(c.experiment + " on " + std::to_string(ranks));
      const ProgramResult r =
          runMpi(work.path(), ranks, options(c.experiment, c.ssg, {"-M", "bicgstab", "-a", "12"}));
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err.find("tarvex-iss-mpi:"), std::string::npos) << r.err;
      EXPECT_TRUE(contains(readFile(work.file("out/r.txt")), "Solution converged in "));
      const auto points = splotPoints(work.file("out/" + c.experiment + ".bicgstab." + c.pv +
                                                ".pdf.splot"));
      ASSERT_EQ(points.size(), c.exact.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].second, c.exact[i], 1e-9) << "state " << i;
      }
    }
  }
}

// CGS in place of BiCGStab (an option after "--") claims convergence on the
// M/M/1/K queue while b - Ax is far from 0: the run is not "converged", and
// standard error names PETSc's reason with the true residual.
TEST(MpiKrylov, UnconvergedSolveNamesPetscsReasonAndIsNotConverged) {
  TempDir work;
  std::filesystem::create_directories(work.file("out"));
  const ProgramResult r =
      runMpi(work.path(), 2, options("mm1k", kMm1k, {"-M", "bicgstab", "--", "-ksp_type", "cgs"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(readFile(work.file("out/r.txt")), "Solution converged"));
  EXPECT_TRUE(contains(r.err, "tarvex-iss-mpi: the bicgstab solve ended without converging"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "PETSc's reason KSP_")) << r.err;
  EXPECT_TRUE(contains(r.err, "-M gmres")) << r.err;
}

// The stationary methods give the sequential solver's texts, with the
// program's own name: the warning after a misleading step test and the
// hint after a stalled run.
TEST(MpiKrylov, StationaryMethodsWarnAndHintAsTheSequentialSolver) {
  TempDir work;
  std::filesystem::create_directories(work.file("ssg"));
  std::filesystem::create_directories(work.file("out"));
  writeChain(work.file("ssg"), "ncd", nearlyDecomposable(20, 50, 1e-3));
  const ProgramResult seq = testsupport::runProgram(work.path(), options("ncd", "ssg/", {"-a", "6"}));
  ASSERT_EQ(seq.status, 0) << seq.err;
  const ProgramResult one = runMpi(work.path(), 1, options("ncd", "ssg/", {"-a", "6"}));
  ASSERT_EQ(one.status, 0) << one.err;
  // One rank runs the sequential sweeps: the same numbers, the same text.
  std::string expected = seq.err;
  for (std::size_t at = 0; (at = expected.find("tarvex-iss:", at)) != std::string::npos;) {
    expected.replace(at, 11, "tarvex-iss-mpi:");
  }
  EXPECT_TRUE(contains(seq.err, "off by about")) << seq.err;
  EXPECT_TRUE(contains(one.err, expected)) << one.err;
  const ProgramResult stalled = runMpi(work.path(), 2, options("ncd", "ssg/", {"-m", "30"}));
  ASSERT_EQ(stalled.status, 0) << stalled.err;
  EXPECT_TRUE(contains(stalled.err, "tarvex-iss-mpi: the iteration did not converge after 30 "
                                    "iterations"))
      << stalled.err;
  EXPECT_TRUE(contains(stalled.err, "GMRES is the usual cure: tarvex-iss-mpi -M gmres"))
      << stalled.err;
}

}  // namespace
