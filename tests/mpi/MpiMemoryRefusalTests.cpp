// tarvex-iss-mpi refuses a chain that cannot fit on every rank together,
// before anything is loaded or written: the out-of-memory message once,
// one line with the figures per process, exit status 1, the solver
// directory unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MpiTestSupport.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

constexpr char kOutOfMemory[] =
    "The solver's memory requirement is more than the available RAM.\n"
    "Either reduce the size of the state space or install more RAM.\n";

// A ring of 200,000 states as ssg/model under `dir`, with the variables of
// `var`, and an empty out/ beside it.
void writeRing(const TempDir& dir, const std::string& var) {
  std::filesystem::create_directory(dir.file("ssg"));
  std::filesystem::create_directory(dir.file("out"));
  std::ostringstream arm;
  arm << "1 200000\n";
  for (int s = 1; s <= 200000; ++s) arm << s << ' ' << s % 200000 + 1 << " 1.0 0\n";
  writeFile(dir.file("ssg/model.arm"), arm.str());
  writeFile(dir.file("ssg/model.var"), var);
}

TEST(MpiMemoryRefusal, EveryRankRefusesWhatCannotFit) {
  TempDir dir;
  // 200,000 states and 300,000 variables: about 450 GiB of rewards per
  // process of two.
  std::ostringstream var;
  for (int v = 0; v < 300000; ++v) var << 'v' << v << (v % 16 == 15 ? '\n' : ' ');
  writeRing(dir, var.str() + "\n");
  writeFile(dir.file("out/results.txt"), "previous results\n");

  const testsupport::ProgramResult r =
      runMpi(dir.path(), 2,
             {"-P", "p", "-S", "s", "-E", "model", "-G", "ssg/", "-s", "out/", "-o",
              "out/results.txt"});
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.err.compare(0, sizeof kOutOfMemory - 1, kOutOfMemory), 0) << r.err;
  EXPECT_EQ(r.err.find(kOutOfMemory, 1), std::string::npos) << "written more than once";
  const std::regex figures(
      "tarvex-iss-mpi: needs about [0-9.]+ GiB per process; [0-9.]+ (GiB|MiB) per process "
      "available: the memory the system reports available, shared by 2 processes on this "
      "machine \\(TARVEX_IGNORE_MEMORY_LIMIT=1 runs it all the same\\)\n");
  EXPECT_TRUE(std::regex_search(r.err, figures)) << r.err;
  EXPECT_EQ(testsupport::readFile(dir.file("out/results.txt")), "previous results\n");
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("out"))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

// A Krylov method keeps a work vector per step of its restart cycle: GMRES
// asked for a million of them on a chain of 200,000 states (about 750 GiB
// per process of two) is refused before anything is written, while a
// stationary method solves the same chain.
TEST(MpiMemoryRefusal, KrylovWorkVectorsCount) {
  TempDir dir;
  writeRing(dir, "v0\n");
  const std::vector<std::string> common = {"-P", "p", "-S", "s", "-E", "model", "-G", "ssg/",
                                           "-s", "out/", "-o", "out/results.txt", "-m", "5"};

  std::vector<std::string> stationary = common;
  stationary.insert(stationary.end(), {"-M", "gs"});
  EXPECT_EQ(runMpi(dir.path(), 2, stationary).status, 0);

  writeFile(dir.file("out/results.txt"), "previous results\n");
  std::vector<std::string> gmres = common;
  gmres.insert(gmres.end(), {"-M", "gmres", "--", "-ksp_gmres_restart", "1000000"});
  const testsupport::ProgramResult r = runMpi(dir.path(), 2, gmres);
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.err.compare(0, sizeof kOutOfMemory - 1, kOutOfMemory), 0) << r.err;
  EXPECT_EQ(testsupport::readFile(dir.file("out/results.txt")), "previous results\n");
}

}  // namespace
