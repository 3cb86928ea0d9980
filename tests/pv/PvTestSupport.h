// Fixtures of the performance-variable tests: the in-memory state level, a
// concrete solver whose names the tests set, and a text split into lines.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "report/ReportHelpers.h"
#include "solver/BaseStateLevelSolver.h"
#include "statespace/BaseStateLevel.h"
#include "support/MemoryStateLevel.h"

namespace pvtest {

using testsupport::MemoryStateLevel;
using testsupport::Variable;

// A solver with nothing to solve: perfcdb and the plot writers only read its
// names. The results stream is a scratch file closed by the base.
class NamesOnlySolver final : public BaseStateLevelSolver {
 public:
  NamesOnlySolver(BaseStateLevel* level, const char* name, const std::string& directory)
      : BaseStateLevelSolver(level, name, 1, commandLine()) {
    project_name = strDup("Proj");
    study_name = strDup("Study");
    experiment_name = strDup("Exp1");
    solver_path = strDup(directory.c_str());
    output_enabled = true;
    output_file = std::tmpfile();
  }
  IterationOutcome solve() override { return IterationOutcome::Converged; }
  void ShowCmdLineOptions() override {}

 private:
  // The option scan may reorder the words in place, so they must be writable.
  static char** commandLine() {
    static char program[] = "pv_test";
    static char* argv[] = {program, nullptr};
    return argv;
  }
};

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

}  // namespace pvtest
