#include "runctl/RunSequence.h"

#include <new>
#include <unistd.h>

#include "report/RunProgress.h"
#include "report/StagedOutput.h"
#include "runctl/CommandLineCheck.h"
#include "runctl/MemoryCheck.h"
#include "base/RunEnd.h"
#include "solver/BaseStateLevelSolver.h"
#include "solver/RunEndMessages.h"
#include "statespace/BaseStateLevel.h"

namespace {

int run(int argc, char** argv, RunObjects& objects) {
  // Refuses a misread command line before the state space is loaded.
  objects.check = new CommandLineCheck(argc, argv, stderr);
  // A chain that cannot fit is refused before it is loaded and before any
  // output exists, rather than killed half-way by the kernel.
  refuseSequentialRunThatCannotFit(argc, argv);
  if (isatty(STDERR_FILENO) != 0) {
    runProgress().showOn(STDERR_FILENO);
    // A run interrupted while it loads ends its line too; there are no
    // staged outputs yet to remove.
    installOutputSignalCleanup();
    runProgress().startTicker();
  }
  runProgress().enter(RunPhase::Loading);
  objects.level = BaseStateLevel::createStateLevelObject(argc, argv);
  runProgress().clear();
  optind = 0;
  objects.solver =
      BaseStateLevelSolver::createStateLevelSolver(objects.level, argc, argv);
  objects.solver->initialize();
  if (objects.level == nullptr) return 0;
  const IterationOutcome outcome = objects.solver->solve();
  // A refused absorbing or reducible chain has no results: its temporary
  // outputs are dropped, so the previous results stay as they were.
  const bool complete = outcome != IterationOutcome::AbsorbingState &&
                        outcome != IterationOutcome::ReducibleChain;
  objects.solver->closeOutputs(complete);
  delete objects.solver;
  objects.solver = nullptr;
  delete objects.level;
  objects.level = nullptr;
  delete objects.check;
  objects.check = nullptr;
  runProgress().finish();
  return complete ? 0 : 1;
}

}  // namespace

int runSequence(int argc, char** argv, RunObjects& objects) {
  // Failures that the library reports by the standard exceptions get their texts here.
  try {
    return run(argc, argv, objects);
  } catch (const std::bad_alloc&) {
    throw RunEnd(stderr, kOutOfMemoryMessage, 1);
  } catch (const AccessException&) {
    throw RunEnd(stderr, kAccessMessage, 1);
  }
}
