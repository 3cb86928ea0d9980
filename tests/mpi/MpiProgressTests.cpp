// tarvex-iss-mpi's status line: rank 0 draws the sequential solver's line on
// the terminal of mpirun's standard error (its own standard error is a pipe
// to mpirun), for every phase, for the sweeps of the relaxation methods and
// the iterations of the Krylov ones; nothing when that is a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "MpiTestSupport.h"
#include "support/TempDir.h"
#include "support/TerminalDrawings.h"

namespace {

using testsupport::ProgramResult;
using testsupport::terminalDrawings;
using testsupport::TempDir;

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

TEST(MpiProgress, RankZeroDrawsTheLineOnMpirunsTerminal) {
  struct Case {
    const char* method;
    const char* iteration;
  };
  const Case cases[] = {
      {"gs", "tarvex-iss-mpi: iterating: sweep 1, max difference "},
      {"gmres", "tarvex-iss-mpi: iterating: iteration 1, relative residual "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    TempDir dir;
    std::filesystem::create_directory(dir.file("ssg"));
    std::filesystem::create_directory(dir.file("sol"));
    for (const char* suffix : {".arm", ".var", ".pvtype"}) {
      std::filesystem::copy_file(kFixtures + "three" + suffix, dir.file("ssg/three") + suffix);
    }
    const std::vector<std::string> args = {"-P", "Proj", "-S", "Study", "-E", "three", "-G",
                                           "ssg/", "-s", "sol/", "-o", "r.txt", "-M", c.method};
    const ProgramResult tty = runMpi(dir.path(), 2, args, {}, true);
    ASSERT_EQ(tty.status, 0) << tty.err;
    const std::vector<std::string> drawn = terminalDrawings(tty.err);
    for (const std::string& piece :
         {std::string("tarvex-iss-mpi: loading the state space: "),
          std::string("tarvex-iss-mpi: checking the chain, "), std::string(c.iteration),
          std::string("tarvex-iss-mpi: evaluating the reward variables: variable 1 of 1, ")}) {
      bool found = false;
      for (const std::string& d : drawn) found = found || contains(d, piece);
      EXPECT_TRUE(found) << piece << "\n" << tty.err;
    }
    // Rank 0 alone: every drawing is one of its lines, and the line is
    // erased before the run ends.
    for (const std::string& d : drawn) EXPECT_EQ(d.rfind("tarvex-iss-mpi: ", 0), 0u) << d;
    EXPECT_TRUE(contains(tty.err, "\r\033[K")) << tty.err;

    const ProgramResult file = runMpi(dir.path(), 2, args);
    EXPECT_EQ(file.status, 0);
    EXPECT_FALSE(contains(file.err, "\r")) << file.err;
    EXPECT_FALSE(contains(file.err, "tarvex-iss-mpi: ")) << file.err;
  }
}

}  // namespace
