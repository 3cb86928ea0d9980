/*
 * Fits a least-squares line to the logarithms of the last twelve largest changes against their
 * sweep numbers, and extrapolates to where that line meets the target's logarithm. add keeps the
 * samples in a ring; left reads every kept slot, and their order does not matter to the fit.
 */
#include "report/SweepsLeftEstimate.h"

#include <algorithm>
#include <cmath>

namespace {

// Larger estimates say nothing useful and would not fit the line.
constexpr double kLargestEstimate = 1e12;

}  // namespace

void SweepsLeftEstimate::add(int done, double max_diff) {
  if (!(max_diff > 0) || !std::isfinite(max_diff)) return;
  if (count_ > 0 && !(done > samples_[(count_ - 1) % kWindow].done)) return;
  samples_[count_ % kWindow] = Sample{static_cast<double>(done), std::log(max_diff)};
  ++count_;
  // At 24 samples the count drops to 12, which keeps the same slot indices with every slot still
  // filled.
  if (count_ == 2 * kWindow) count_ = kWindow;  // same slots, no overflow
}

long long SweepsLeftEstimate::left(double target) const {
  const int kept = std::min(count_, kWindow);
  if (kept < 2 || !(target > 0)) return -1;
  const Sample& last = samples_[(count_ - 1) % kWindow];
  const double log_target = std::log(target);
  if (!(last.log_diff > log_target)) return -1;
  // Least squares through the kept samples, centred for accuracy.
  double mean_done = 0;
  double mean_log = 0;
  for (int i = 0; i < kept; ++i) {
    mean_done += samples_[i].done;
    mean_log += samples_[i].log_diff;
  }
  mean_done /= kept;
  mean_log /= kept;
  double sxy = 0;
  double sxx = 0;
  for (int i = 0; i < kept; ++i) {
    const double dx = samples_[i].done - mean_done;
    sxx += dx * dx;
    sxy += dx * (samples_[i].log_diff - mean_log);
  }
  const double slope = sxy / sxx;  // log change per sweep
  if (!(slope < 0)) return -1;
  const double fitted_now = mean_log + slope * (last.done - mean_done);
  // Example: a slope of -ln 10 / 10, with the fitted change at 1e-5 and a target of 1e-8, needs
  // about 30 sweeps.
  const double sweeps = std::ceil((fitted_now - log_target) / -slope);
  if (!(sweeps < kLargestEstimate)) return -1;
  return std::max(1LL, static_cast<long long>(sweeps));
}
