// The distributed solver's printed results are the sequential solver's, at
// every number of ranks: the Mean and Variance lines of the results file,
// the comma-separated results and the occupancy file. The vectors agree to
// far below the printed digits at -a 12, so the texts must be equal.
#include <gtest/gtest.h>

#include <algorithm>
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

const std::string kExample = std::string(TARVEX_SOURCE_DIR) + "/examples/machine_repair/";

// Every "Mean" and "Variance" line, in order.
std::string momentLines(const std::string& results) {
  std::string lines;
  std::size_t at = 0;
  while (at < results.size()) {
    std::size_t end = results.find('\n', at);
    if (end == std::string::npos) end = results.size();
    const std::string line = results.substr(at, end - at);
    if (line.rfind("Mean ", 0) == 0 || line.rfind("Variance ", 0) == 0) lines += line + "\n";
    at = end + 1;
  }
  return lines;
}

// The machine-repair example in work/ssg/.
void copyExample(const testsupport::TempDir& work) {
  std::filesystem::create_directory(work.file("ssg"));
  for (const char* suffix : {".arm", ".var", ".pvtype", ".parm"}) {
    std::filesystem::copy_file(kExample + "machine_repair" + suffix,
                               work.file("ssg/machine_repair") + suffix);
  }
}

TEST(MpiAgreement, PrintedMeansVariancesDistributionsAndOccupancyEqualTheSequentialOnes) {
  testsupport::TempDir work;
  copyExample(work);
  auto options = [](const std::string& dir) {
    return std::vector<std::string>{"-P", "p", "-S", "s", "-E", "machine_repair", "-G", "ssg/",
                                    "-s", dir + "/", "-o", dir + "/r.txt", "-O", dir + "/occ.txt",
                                    "-a", "12"};
  };
  std::filesystem::create_directory(work.file("seq"));
  const ProgramResult sequential = testsupport::runProgram(work.path(), options("seq"));
  ASSERT_EQ(sequential.status, 0) << sequential.err;
  const std::string moments = momentLines(readFile(work.file("seq/r.txt")));
  // Three variables of type 3 in the example.
  ASSERT_EQ(moments.size() > 0 ? std::count(moments.begin(), moments.end(), '\n') : 0, 6);
  const std::string csv = readFile(work.file("seq/r.csv"));
  const std::string occupancy = readFile(work.file("seq/occ.txt"));

  for (const int ranks : {1, 2, 3}) {
    SCOPED_TRACE(std::to_string(ranks) + " ranks");
    const std::string dir = "mpi" + std::to_string(ranks);
    std::filesystem::create_directory(work.file(dir));
    std::vector<std::string> args = options(dir);
    args.insert(args.end(), {"-M", "gs"});
    const ProgramResult r = runMpi(work.path(), ranks, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string results = readFile(work.file(dir + "/r.txt"));
    EXPECT_TRUE(results.find("Solution converged") != std::string::npos) << results;
    EXPECT_EQ(momentLines(results), moments);
    EXPECT_EQ(readFile(work.file(dir + "/r.csv")), csv);
    EXPECT_EQ(readFile(work.file(dir + "/occ.txt")), occupancy);
  }
}

// -m N is N sweeps, on every number of ranks and for both stationary methods.
TEST(MpiAgreement, AnIterationLimitStopsAfterExactlyThatManySweeps) {
  testsupport::TempDir work;
  copyExample(work);
  for (const char* method : {"gs", "jacobi"}) {
    for (const int ranks : {1, 2}) {
      SCOPED_TRACE(std::string(method) + " on " + std::to_string(ranks) + " ranks");
      const std::string dir = std::string(method) + std::to_string(ranks);
      std::filesystem::create_directory(work.file(dir));
      const ProgramResult r =
          runMpi(work.path(), ranks,
                 {"-P", "p", "-S", "s", "-E", "machine_repair", "-G", "ssg/", "-s", dir + "/",
                  "-o", dir + "/r.txt", "-M", method, "-w", "0.5", "-m", "3"});
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string results = readFile(work.file(dir + "/r.txt"));
      EXPECT_NE(results.find("Solution did not converge in 3 iterations.\n"), std::string::npos)
          << results;
    }
  }
}

}  // namespace
