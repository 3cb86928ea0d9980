#include "solver/ErrorEstimate.h"

#include <algorithm>
#include <cmath>

namespace {

// Up to this many sweeps form the block whose largest change is taken, so
// that an oscillation with a period up to this length is smoothed out.
constexpr int kLongestPeriod = 8;

double largestOf(const DifferenceHistory& history, int newest_back, int length) {
  double largest = 0;
  for (int k = newest_back; k < newest_back + length; ++k) {
    const double d = history.fromEnd(k);
    if (!(d <= largest)) largest = d;  // a NaN stays, so that it is seen
  }
  return largest;
}

}  // namespace

ErrorEstimate estimateError(const DifferenceHistory& history,
                            std::optional<double> normalised_change) {
  ErrorEstimate estimate;
  const int kept = history.size();
  if (kept < 2) return estimate;
  const int block = std::clamp(kept / 4, 1, kLongestPeriod);
  // The older block lies half the kept sweeps back (or as far as they
  // reach), so that in a short run the first, fast sweeps weigh less.
  const int distance = std::max(1, std::min(kept - block, kept / 2));
  const double recent = largestOf(history, 0, block);
  const double older = largestOf(history, distance, block);
  if (!std::isfinite(recent) || !std::isfinite(older)) return estimate;
  if (recent == 0) {
    // A sweep that changed nothing: the iterate is a fixed point.
    estimate.convergence_factor = 0.0;
    estimate.error = 0.0;
    return estimate;
  }
  if (!(older > 0)) return estimate;
  const double rho = std::pow(recent / older, 1.0 / distance);
  estimate.convergence_factor = rho;
  if (rho < 1 && normalised_change && std::isfinite(*normalised_change)) {
    estimate.error = *normalised_change * rho / (1 - rho);
  }
  return estimate;
}

double normalisedChange(const double* before, const double* after, long long count) {
  double sum_before = 0;
  double sum_after = 0;
  for (long long i = 0; i < count; ++i) sum_before += before[i];
  for (long long i = 0; i < count; ++i) sum_after += after[i];
  const double scale_before = 1 / sum_before;
  const double scale_after = 1 / sum_after;
  double largest = 0;
  for (long long i = 0; i < count; ++i) {
    const double change = std::fabs(after[i] * scale_after - before[i] * scale_before);
    if (!(change <= largest)) largest = change;  // a NaN stays, so that it is seen
  }
  return largest;
}
