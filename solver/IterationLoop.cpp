// The iteration loop of the sequential driver: the sweeps with their
// progress lines and divergence watch, and the normalisation of the result.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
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
  history.clear();
  double previous_difference = kInitialPreviousDifference;
  for (;;) {
    perform_measured_sweep();
    ++iterations;
    history.push(max_diff);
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
  estimate = estimateError(history, normalisedChangeOfOneMoreSweep());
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

std::optional<double> ISSSolver::normalisedChangeOfOneMoreSweep() {
  if (non_finite || history.size() < 2) return std::nullopt;
  // The iterate is kept and put back, so that the extra sweep changes
  // nothing of the run's results. Without room for the copy there is no
  // measure, and the run goes on without it.
  std::unique_ptr<double[]> kept(new (std::nothrow) double[static_cast<std::size_t>(num_states)]);
  if (kept == nullptr) return std::nullopt;
  std::copy(solution_vector, solution_vector + num_states, kept.get());
  const double kept_max_diff = max_diff;
  perform_measured_sweep();
  const double change = normalisedChange(kept.get(), solution_vector, num_states);
  std::copy(kept.get(), kept.get() + num_states, solution_vector);
  max_diff = kept_max_diff;
  non_finite = false;
  return change;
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
