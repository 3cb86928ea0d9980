// How a solve ended, as the solver report and the exit status tell it.
#pragma once

enum class IterationOutcome {
  Converged,       // the largest change fell to the accuracy
  IterationLimit,  // maxiter sweeps and the change still above the accuracy
  Divergent,       // the iterate grew without bound or stopped being finite
  AbsorbingState,  // refused before the first sweep: the run has no results
};
