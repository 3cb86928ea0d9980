// How many more sweeps an iteration needs to reach its target, from the
// largest changes seen so far. The changes fall roughly geometrically, so
// their logarithm falls roughly on a line; but from one sample to the next
// they jitter (an over-relaxed sweep, a change that moves between states),
// and a rate taken from two neighbouring samples makes the estimate jump
// back and forth. The line is therefore fitted by least squares over the
// last few samples, and the estimate follows the fitted line.
#pragma once

#include <array>

class SweepsLeftEstimate {
 public:
  // Forgets every sample (a new iteration).
  void reset() { count_ = 0; }

  // After `done` sweeps the largest change was `max_diff`. A sample no later
  // than the previous one, or a change that is not a positive finite number,
  // is not taken.
  void add(int done, double max_diff);

  // Sweeps still needed for the change to reach `target`, rounded up; -1
  // when unknown (fewer than two samples, a change that is not falling, the
  // last change already at the target).
  long long left(double target) const;

 private:
  static constexpr int kWindow = 12;
  struct Sample {
    double done;
    double log_diff;
  };
  std::array<Sample, kWindow> samples_{};
  int count_ = 0;  // samples taken; the last kWindow of them are kept
};
