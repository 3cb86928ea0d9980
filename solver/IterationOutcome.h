// How a solve ended, as the solver report and the exit status tell it.
#pragma once

enum class IterationOutcome {
  Converged,       // the largest change fell to the accuracy
  IterationLimit,  // maxiter sweeps and the change still above the accuracy
  Divergent,       // the iterate grew without bound or stopped being finite
  AbsorbingState,  // refused before the first sweep: the run has no results
  ReducibleChain,  // refused before the first sweep: two or more closed classes
};

// The outcome as the export file names it.
inline const char* exportOutcomeName(IterationOutcome outcome) {
  switch (outcome) {
    case IterationOutcome::Converged:
      return "converged";
    case IterationOutcome::IterationLimit:
      return "iteration-limit";
    case IterationOutcome::Divergent:
      return "divergent";
    case IterationOutcome::AbsorbingState:
      return "absorbing-state";
    case IterationOutcome::ReducibleChain:
      return "reducible";
  }
  return "";
}
