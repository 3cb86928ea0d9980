// Entry point: build the state level from the command line, let the chosen
// solver open its files, solve, and tear everything down in order. Every way
// a run ends early arrives here as a RunEnd, and only this file writes its
// text, closes its stream and exits.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

#include "runctl/RunEnd.h"
#include "solver/BaseStateLevelSolver.h"
#include "statespace/BaseStateLevel.h"

namespace {

// Kept reachable after a run ended early: neither object is destroyed then
// (the solver's destructor would write "Finished:"), and the leak checker
// must not count them.
BaseStateLevel* level = nullptr;
BaseStateLevelSolver* solver = nullptr;

int run(int argc, char** argv) {
  level = BaseStateLevel::createStateLevelObject(argc, argv);
  optind = 0;
  solver = BaseStateLevelSolver::createStateLevelSolver(level, argc, argv);
  solver->initialize();
  if (level == nullptr) return 0;
  const IterationOutcome outcome = solver->solve();
  delete solver;
  solver = nullptr;
  delete level;
  level = nullptr;
  return outcome == IterationOutcome::AbsorbingState ? 1 : 0;
}

// Failures that the library reports by the standard exceptions get their texts here.
int runReportingFailures(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    throw RunEnd(stderr,
                 "The solver's memory requirement is more than the available RAM.\n"
                 "Either reduce the size of the state space or install more RAM.\n",
                 1);
  } catch (const AccessException&) {
    throw RunEnd(stderr, "This solver cannot be used along with the specified state space.\n", 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return runReportingFailures(argc, argv);
  } catch (const RunEnd& end) {
    fwrite(end.text.data(), 1, end.text.size(), end.stream);
    fflush(end.stream);
    // Standard error stays open for whatever the exit itself reports.
    if (end.stream != stderr) fclose(end.stream);
    exit(end.status);
  }
}
