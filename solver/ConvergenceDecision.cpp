#include "solver/ConvergenceDecision.h"

namespace {

constexpr double kDivergenceNorm = 1.7e300;

}  // namespace

bool continueSweeping(const SweepRecord& record, double accuracy, int maxiter) {
  // The largest change can stay small while the components turn into NaN,
  // so the iterate itself is watched as well.
  if (record.non_finite) return false;
  return record.max_diff > accuracy && record.iterations < maxiter;
}

IterationOutcome decideOutcome(const SweepRecord& record, double accuracy) {
  if (record.non_finite) return IterationOutcome::Divergent;
  // Only a last sweep that changed no component by more than the accuracy
  // is converged, whatever ended the loop: a limit of 0 or below stops after
  // one sweep, and that sweep is rarely the last one needed.
  if (record.max_diff > accuracy) return IterationOutcome::IterationLimit;
  if (record.divergence_norm >= kDivergenceNorm) return IterationOutcome::Divergent;
  return IterationOutcome::Converged;
}
