// The iteration loop of the driver: when it stops, how the divergence watch
// marks the iterate, how the end gets its meaning.
#include "solver/ConvergenceDecision.h"

#include <cmath>
#include <cstdio>

#include "report/RunProgress.h"
#include "solver/ISSSolver.h"

namespace {

constexpr double kVnormFloor = 1e-11;
constexpr double kDivergenceNorm = 1.7e300;
// Stands for the change of the sweep before the first one.
constexpr double kInitialPreviousDifference = 1e9;

}  // namespace

bool continueSweeping(const SweepRecord& record, double accuracy, int maxiter) {
  // The largest change can stay small while the components turn into NaN,
  // so the iterate itself is watched as well.
  if (!(record.non_finite_guard == 0)) return false;
  return record.max_diff > accuracy && record.iterations < maxiter;
}

IterationOutcome decideOutcome(const SweepRecord& record, double accuracy) {
  if (!(record.non_finite_guard == 0)) return IterationOutcome::Divergent;
  // Only a last sweep that changed no component by more than the accuracy
  // is converged, whatever ended the loop: a limit of 0 or below stops after
  // one sweep, and that sweep is rarely the last one needed.
  if (record.max_diff > accuracy) return IterationOutcome::IterationLimit;
  if (record.divergence_norm >= kDivergenceNorm) return IterationOutcome::Divergent;
  return IterationOutcome::Converged;
}

void ISSSolver::perform_measured_sweep() {
  step = RelaxationStep(weight, one_minus_weight);
  perform_iteration();
  max_diff = step.largestChange();
  non_finite_guard = step.nonFiniteGuard();
}

void ISSSolver::iterate() {
  iterations = 0;
  recent_count = 0;
  double previous_difference = kInitialPreviousDifference;
  for (;;) {
    perform_measured_sweep();
    ++iterations;
    recent_diffs[recent_count++ % recent_diffs.size()] = max_diff;
    if (recent_count == 2 * static_cast<int>(recent_diffs.size())) {
      recent_count = static_cast<int>(recent_diffs.size());  // same slots, no overflow
    }
    runProgress().iteration(iterations, max_diff, accuracy);
    if (verbosity > 0 && iterations % verbosity == 0) {
      runProgress().clear();
      fprintf(output_file, "Iteration number %d completed.\nMaximum Difference = %e\n",
              iterations, max_diff);
      fflush(output_file);
    }
    // A growing change only marks the norm; the decision says what it means.
    if (max_diff > previous_difference) divergence_norm = vnorm();
    if (!continueSweeping(record(), accuracy, maxiter)) break;
    previous_difference = max_diff;
  }
  double sum = 0;
  for (int i = 0; i < num_states; ++i) sum += solution_vector[i];
  const double scale = 1 / sum;
  // An iterate that shrank to nothing (or to a sum of 0) has finite
  // components but cannot be normalised; the guard makes it no "converged".
  double guard = non_finite_guard;
  for (int i = 0; i < num_states; ++i) {
    const double p = solution_vector[i] * scale;
    solution_vector[i] = p;
    guard += p - p;
  }
  non_finite_guard = guard;
}

SweepRecord ISSSolver::record() const {
  return SweepRecord{iterations, max_diff, divergence_norm, non_finite_guard};
}

IterationOutcome ISSSolver::outcome() const { return decideOutcome(record(), accuracy); }

double ISSSolver::vnorm() {
  double norm = kVnormFloor;
  for (int i = 0; i < num_states; ++i) {
    const double magnitude = std::fabs(solution_vector[i]);
    if (magnitude > norm) norm = magnitude;
  }
  return norm;
}
