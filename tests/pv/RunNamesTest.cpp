// The evaluation takes the run's names from a plain record: no solver is
// needed to evaluate, name and place the plot files, or to name the type
// file that was missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pv/PerfCDB.h"
#include "pv/PvTestSupport.h"
#include "pv/RunNames.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::readFile;

RunNames namesIn(const std::string& directory) {
  RunNames names;
  names.project = "P";
  names.study = "S";
  names.experiment = "E";
  names.solver = "jacobi";
  names.solver_directory = directory;
  names.state_space_directory = "ssg/";
  return names;
}

std::string evaluate(pvtest::MemoryStateLevel& level, const RunNames& names,
                     const std::string& resultsPath) {
  FILE* results = std::fopen(resultsPath.c_str(), "w");
  const double vector[] = {0.75, 0.25};
  perfcdb(&level, names, vector, results, nullptr, 0, -1, -1.0, -1.0, 0, false,
          STEADY_STATE_REWARD, "", 0, 1);
  std::fclose(results);
  return readFile(resultsPath);
}

TEST(RunNamesTest, PlotFilesAreNamedAndPlacedFromTheRecord) {
  testsupport::TempDir dir;
  pvtest::MemoryStateLevel level(2, {}, {{"busy", {{1, 0}, {0, 0}}}});
  level.types = {3};
  const std::string text = evaluate(level, namesIn(dir.slash()), dir.file("results.txt"));
  EXPECT_NE(text.find("Plot files    (pdf)  :  E.jacobi.busy.pdf.splot\n"
                      "              (cdf)  :  E.jacobi.busy.cdf.splot\n"),
            std::string::npos)
      << text;
  for (const char* name : {"E.jacobi.busy.pdf.splot", "E.jacobi.busy.cdf.splot"}) {
    ASSERT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    EXPECT_NE(readFile(dir.file(name)).find("Project name: P\nStudy name: S\nExperiment name: E\n"),
              std::string::npos)
        << name;
  }
}

TEST(RunNamesTest, MissingTypeFileIsNamedFromTheStateSpaceDirectory) {
  testsupport::TempDir dir;
  pvtest::MemoryStateLevel level(2, {}, {{"busy", {{1, 0}, {0, 0}}}});
  const std::string text = evaluate(level, namesIn(dir.slash()), dir.file("results.txt"));
  EXPECT_EQ(text,
            "No performance variable was evaluated: the PV type file ssg/E.pvtype could not be "
            "opened.\n");
}

}  // namespace
