// Both solvers on every bad state space of the sequential reader's table:
// tarvex-iss-mpi, with one rank and with two, ends with the same text on
// the same stream, position line included, and the same exit status as
// tarvex-iss, and that text is the table's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "MpiTestSupport.h"
#include "statespace/BadStateSpaceCases.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramResult;
using testsupport::runProgram;
using testsupport::TempDir;
using testsupport::writeFile;

const std::vector<std::string> kArgs{"-P", "Proj", "-S", "Study", "-E", "model", "-G", "ssg/",
                                     "-s", "./"};

// Standard error without the notice mpirun adds when a process ends with a
// failure status: a block between lines of dashes, at the end.
std::string withoutMpirunNotice(const std::string& err) {
  const std::string rule(74, '-');
  const std::size_t at = err.find(rule);
  return at == std::string::npos ? err : err.substr(0, at);
}

struct Runs {
  ProgramResult sequential;
  ProgramResult one_rank;
  ProgramResult two_ranks;
};

TEST(MpiLoadFailure, BothSolversEndAlikeOnEveryBadStateSpace) {
  std::vector<const BadFileCase*> cases;
  // The re-read cases change the file after a load that went through; the
  // distributed solver reads each file once.
  for (const BadFileCase& c : kBadStateSpaceCases) {
    if (c.arm_after_load == nullptr) cases.push_back(&c);
  }
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (const BadFileCase* c : cases) {
    dirs.push_back(std::make_unique<TempDir>());
    const TempDir& dir = *dirs.back();
    std::filesystem::create_directory(dir.file("ssg"));
    writeBadStateSpace(*c, dir.file("ssg/model"));
  }
  // The runs mostly wait on MPI's start-up, so they go several at a time.
  constexpr std::size_t kAtOnce = 6;
  std::vector<Runs> runs(cases.size());
  for (std::size_t first = 0; first < cases.size(); first += kAtOnce) {
    std::vector<std::future<void>> pending;
    for (std::size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i) {
      pending.push_back(std::async(std::launch::async, [&, i] {
        const std::string cwd = dirs[i]->path();
        runs[i].sequential = runProgram(cwd, kArgs);
        runs[i].one_rank = runMpi(cwd, 1, kArgs);
        runs[i].two_ranks = runMpi(cwd, 2, kArgs);
      }));
    }
    for (auto& run : pending) run.get();
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const BadFileCase& c = *cases[i];
    const Runs& r = runs[i];
    SCOPED_TRACE(c.what);
    // The sequential solver: the table's message on its stream, the
    // position line, where there is one, on standard error after it.
    EXPECT_EQ(r.sequential.status, 1);
    const std::string text = withPath(c.text, "ssg/model.arm");
    const std::string where = c.where != nullptr ? withPath(c.where, "ssg/model") : "";
    if (c.to == To::Out) {
      EXPECT_EQ(r.sequential.out, text);
      EXPECT_EQ(r.sequential.err.rfind(where, 0), 0u) << r.sequential.err;
    } else {
      EXPECT_EQ(r.sequential.out, "");
      EXPECT_EQ(r.sequential.err.rfind(text + where, 0), 0u) << r.sequential.err;
    }
    for (const auto& [ranks, mpi] : {std::pair{1, &r.one_rank}, std::pair{2, &r.two_ranks}}) {
      SCOPED_TRACE(std::to_string(ranks) + " ranks");
      EXPECT_EQ(mpi->status, 1);
      if (c.record_over_lines) {
        EXPECT_EQ(mpi->out, "");
        EXPECT_NE(mpi->err.find("continues on the next line"), std::string::npos) << mpi->err;
        continue;
      }
      EXPECT_EQ(mpi->out, r.sequential.out);
      EXPECT_EQ(withoutMpirunNotice(mpi->err), r.sequential.err);
    }
  }
}

}  // namespace
