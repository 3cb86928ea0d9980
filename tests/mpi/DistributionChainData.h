// The states of the distribution-chain probe: values and probabilities that
// make the order of the sums visible. Most probabilities are tiny beside
// the few large ones of each value, so a value's sum depends on whether the
// tiny ones meet each other before or after a large one; bands of two or
// three ranks cut through every value's states. Some values are -0 (one
// value with 0) and two are NaN (each its own value).
#pragma once

#include <cmath>
#include <vector>

struct ChainProbeData {
  std::vector<double> values;
  std::vector<double> probabilities;
};

inline ChainProbeData chainProbeData() {
  constexpr int kStates = 3001;
  const double choices[] = {0.0, 1.0, 2.5, -1.0, -0.0, 7.0};
  ChainProbeData d;
  for (int s = 0; s < kStates; ++s) {
    double value = choices[(s * 7 + s / 11) % 6];
    if (s == 500 || s == 2900) value = std::nan("");
    d.values.push_back(value);
    d.probabilities.push_back(s % 97 == 0 ? 1.0 / 3 + s : 1e-16 * (1 + s % 13));
  }
  return d;
}

// The first state of rank r's band of `ranks` bands.
inline int chainProbeBandStart(int r, int ranks) {
  return static_cast<int>(static_cast<long long>(chainProbeData().values.size()) * r / ranks);
}
