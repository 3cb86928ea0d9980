// The steady-state iteration written out on a dense matrix, as plain
// arithmetic in the order the solvers are required to use. It runs a fixed
// number of sweeps and records every one of them, with no stop rule of its
// own: the tests read the sweep at which a run must end off the record.
#pragma once

#include <cmath>
#include <vector>

#include "support/MemoryStateLevel.h"

using testsupport::ChainEntry;

struct ReferenceSweep {
  std::vector<double> x;  // the iterate after the sweep, not normalised
  double max_change = 0;  // the largest |new - old| of a component
  bool finite = true;     // every component finite
};

inline std::vector<ReferenceSweep> referenceSweeps(int n, const std::vector<ChainEntry>& entries,
                                                   bool jacobi, double w, int sweeps) {
  // q[r][c]: off-diagonal rates; stored diagonal entries take no part.
  std::vector<std::vector<double>> q(n, std::vector<double>(n, 0.0));
  for (const ChainEntry& e : entries) {
    if (e.row != e.col) q[e.row][e.col] = e.rate;
  }
  // Diagonal: minus the row sums, subtracted column by column, then inverted.
  std::vector<double> d(n, 0.0);
  for (int c = 0; c < n; ++c) {
    for (int r = 0; r < n; ++r) {
      if (r != c && q[r][c] != 0) d[r] -= q[r][c];
    }
  }
  for (double& v : d) v = 1.0 / v;

  std::vector<ReferenceSweep> record;
  std::vector<double> x(n, 1.0 / n);
  const double one_minus_w = 1 - w;
  for (int k = 0; k < sweeps; ++k) {
    const std::vector<double> previous = x;
    ReferenceSweep sweep;
    for (int i = 0; i < n; ++i) {
      // Jacobi reads the previous sweep's vector, Gauss-Seidel/SOR the newest.
      const std::vector<double>& source = jacobi ? previous : x;
      double s = 0;
      for (int j = 0; j < n; ++j) {
        if (j != i && q[j][i] != 0) s = q[j][i] * source[j] + s;
      }
      const double old = x[i];
      x[i] = (-w * s) * d[i] + one_minus_w * old;
      if (!std::isfinite(x[i])) sweep.finite = false;
      const double change = std::fabs(x[i] - old);
      if (change > sweep.max_change) sweep.max_change = change;
    }
    sweep.x = x;
    record.push_back(sweep);
  }
  return record;
}

// The iterate divided by its sum (summed in index order), as a run ends.
inline std::vector<double> normalised(std::vector<double> x) {
  double sum = 0;
  for (double v : x) sum += v;
  const double scale = 1 / sum;
  for (double& v : x) v *= scale;
  return x;
}
