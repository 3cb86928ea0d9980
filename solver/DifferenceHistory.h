// The largest changes of the last sweeps, newest last: what the error
// estimate and the hints after a run read. One value is kept per sweep, in a
// fixed ring, so keeping them costs nothing beside the sweep itself.
#pragma once

#include <array>
#include <cstddef>

class DifferenceHistory {
 public:
  // Long enough to hold several periods of an oscillating iteration and to
  // measure a slow contraction over many sweeps.
  static constexpr int kCapacity = 64;

  void clear() { count_ = 0; }

  void push(double difference) {
    values_[static_cast<std::size_t>(count_ % kCapacity)] = difference;
    ++count_;
  }

  // How many values are kept: the sweeps so far, at most kCapacity.
  int size() const { return count_ < kCapacity ? static_cast<int>(count_) : kCapacity; }

  // The value `back` sweeps before the newest (0: the newest); back < size().
  double fromEnd(int back) const {
    return values_[static_cast<std::size_t>((count_ - 1 - back) % kCapacity)];
  }

 private:
  std::array<double, kCapacity> values_{};
  long long count_ = 0;
};
