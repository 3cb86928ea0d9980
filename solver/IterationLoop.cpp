// The iteration loop of the sequential driver: the sweeps with their
// progress lines and divergence watch, and the normalisation of the result.
#include <cmath>
#include <cstdio>

#include "report/RunProgress.h"
#include "solver/ISSSolver.h"
#include "solver/SolveReport.h"

namespace {

constexpr double kVnormFloor = 1e-11;
// Stands for the change of the sweep before the first one.
constexpr double kInitialPreviousDifference = 1e9;

}  // namespace

void ISSSolver::perform_measured_sweep() {
  step = RelaxationStep(weight, one_minus_weight);
  perform_iteration();
  max_diff = step.largestChange();
  non_finite = step.nonFinite();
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
      writeProgressLines(output_file, iterations, max_diff);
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
  // components but cannot be normalised; that makes it no "converged".
  // p - p is 0 for a finite p and NaN otherwise, without a branch.
  double guard = 0;
  for (int i = 0; i < num_states; ++i) {
    const double p = solution_vector[i] * scale;
    solution_vector[i] = p;
    guard += p - p;
  }
  if (!(guard == 0)) non_finite = true;
}

SweepRecord ISSSolver::record() const {
  return SweepRecord{iterations, max_diff, divergence_norm, non_finite};
}

IterationOutcome ISSSolver::outcome() const {
  if (long_run_outcome) return *long_run_outcome;
  return decideOutcome(record(), accuracy);
}

double ISSSolver::vnorm() {
  double norm = kVnormFloor;
  for (int i = 0; i < num_states; ++i) {
    const double magnitude = std::fabs(solution_vector[i]);
    if (magnitude > norm) norm = magnitude;
  }
  return norm;
}
