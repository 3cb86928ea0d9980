// Entry point: the run itself is runSequence (RunSequence.cpp). Every way a
// run ends early arrives here as a RunEnd, and only this file writes its
// text, closes its stream and exits.
#include <cstdio>
#include <cstdlib>

#include "report/RunProgress.h"
#include "report/StagedOutput.h"
#include "base/RunEnd.h"
#include "runctl/RunSequence.h"

namespace {

// Kept reachable after a run ended early: neither object is destroyed then
// (the solver's destructor would write "Finished:"), and the leak checker
// must not count them.
RunObjects objects;

}  // namespace

int main(int argc, char** argv) {
  try {
    return runSequence(argc, argv, objects);
  } catch (const RunEnd& end) {
    runProgress().finish();
    // A failed run leaves the previous outputs as they were.
    discardStagedOutputs();
    writeRunEnd(end);
    exit(end.status);
  }
}
