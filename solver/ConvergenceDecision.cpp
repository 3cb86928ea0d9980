// The iteration loop of the driver: when it stops, how the divergence watch
// marks the iterate, how the end gets its meaning.
#include "solver/ConvergenceDecision.h"

#include <cmath>
#include <cstdio>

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

IterationOutcome decideOutcome(const SweepRecord& record, double accuracy, int maxiter) {
  if (!(record.non_finite_guard == 0)) return IterationOutcome::Divergent;
  if (record.iterations == maxiter && record.max_diff > accuracy) {
    return IterationOutcome::IterationLimit;
  }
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
  double previous_difference = kInitialPreviousDifference;
  for (;;) {
    perform_measured_sweep();
    ++iterations;
    if (verbosity > 0 && iterations % verbosity == 0) {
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

IterationOutcome ISSSolver::outcome() const { return decideOutcome(record(), accuracy, maxiter); }

double ISSSolver::vnorm() {
  double norm = kVnormFloor;
  for (int i = 0; i < num_states; ++i) {
    const double magnitude = std::fabs(solution_vector[i]);
    if (magnitude > norm) norm = magnitude;
  }
  return norm;
}
