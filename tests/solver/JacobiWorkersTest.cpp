// The Jacobi sweep split over threads, on hand-made column lines that lie
// in several runs (as across storage chunks), with empty columns and stored
// diagonal entries: every thread count must give the bits of the sweep
// written out plainly below, and leave the sums cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "solver/JacobiWorkers.h"

namespace {

struct Column {
  std::vector<int> rows;
  std::vector<double> rates;
};

// Seven columns in four runs; columns 1, 4 and 5 are empty, columns 0 and
// 6 store a diagonal entry.
const std::vector<Column> kColumns = {
    {{0, 2, 5}, {9.0, 0.5, 1.75}},  // run A
    {{}, {}},                       // run A
    {{1, 3}, {2.0, 0.125}},         // run B
    {{6}, {3.5}},                   // run C
    {{}, {}},                       // run C
    {{}, {}},                       // run C
    {{0, 6, 4}, {1.5, 7.0, 0.25}},  // run D
};
const std::vector<std::pair<int, int>> kRunBounds = {{0, 2}, {2, 3}, {3, 6}, {6, 7}};

class HandMadeLines {
 public:
  HandMadeLines() {
    for (const Column& c : kColumns) sizes.push_back(static_cast<int>(c.rows.size()));
    for (const auto& [first, stop] : kRunBounds) {
      std::vector<double> r;
      std::vector<int> m;
      for (int line = first; line < stop; ++line) {
        r.insert(r.end(), kColumns[line].rates.begin(), kColumns[line].rates.end());
        m.insert(m.end(), kColumns[line].rows.begin(), kColumns[line].rows.end());
      }
      rates.push_back(std::move(r));
      minor.push_back(std::move(m));
    }
    runs.line_count = static_cast<int>(kColumns.size());
    runs.sizes = sizes.data();
    for (std::size_t k = 0; k < kRunBounds.size(); ++k) {
      // An empty run has no arrays at all, as an empty storage chunk.
      const double* r = rates[k].empty() ? nullptr : rates[k].data();
      const int* m = minor[k].empty() ? nullptr : minor[k].data();
      runs.runs.push_back(FlatLineRun{kRunBounds[k].first, kRunBounds[k].second, r, nullptr, m});
      runs.entry_count += static_cast<std::int64_t>(rates[k].size());
    }
  }

  FlatLineRuns runs;

 private:
  std::vector<int> sizes;
  std::vector<std::vector<double>> rates;
  std::vector<std::vector<int>> minor;
};

struct Sweep {
  std::vector<double> x;
  double largest = 0;
  double guard = 0;
};

// The weighted Jacobi sweep as plain arithmetic in the required order.
Sweep expectedSweep(const std::vector<double>& x, const std::vector<double>& d, double w) {
  const int n = static_cast<int>(x.size());
  std::vector<double> sum(n, 0.0);
  for (int c = 0; c < n; ++c) {
    for (std::size_t k = 0; k < kColumns[c].rows.size(); ++k) {
      const int r = kColumns[c].rows[k];
      if (r != c) sum[c] = sum[c] + kColumns[c].rates[k] * x[r];
    }
  }
  Sweep out;
  out.x = x;
  for (int i = 0; i < n; ++i) {
    out.x[i] = (-w * sum[i]) * d[i] + (1 - w) * x[i];
    out.guard += out.x[i] - out.x[i];
    out.largest = std::fmax(out.largest, std::fabs(out.x[i] - x[i]));
  }
  return out;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(JacobiWorkersTest, EveryThreadCountGivesTheBitsOfThePlainSweep) {
  HandMadeLines lines;
  const std::vector<double> x0 = {0.1, 0.3, 0.05, 0.2, 0.15, 0.125, 0.075};
  const std::vector<double> d = {-0.2, -1.0 / 3, -0.5, -0.25, -4.0, -1.0, -0.4};
  const double w = 0.85;
  // Three sweeps in a row, so that the cleared sums and the moving vector
  // are checked as well.
  std::vector<Sweep> expected;
  std::vector<double> x = x0;
  for (int s = 0; s < 3; ++s) {
    expected.push_back(expectedSweep(x, d, w));
    x = expected.back().x;
  }

  for (int threads = 1; threads <= 9; ++threads) {
    JacobiWorkers workers(lines.runs, threads);
    EXPECT_EQ(workers.rangeCount(), std::min(threads, 7));
    std::vector<double> v = x0;
    std::vector<double> acc(v.size(), 0.0);
    for (int s = 0; s < 3; ++s) {
      RelaxationStep step(w, 1 - w);
      workers.sweep(v.data(), acc.data(), d.data(), step);
      for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_TRUE(sameBits(v[i], expected[s].x[i]))
            << threads << " threads, sweep " << s << ", state " << i;
        EXPECT_EQ(acc[i], 0.0);
      }
      EXPECT_TRUE(sameBits(step.largestChange(), expected[s].largest)) << threads << " threads";
      EXPECT_FALSE(step.nonFinite());
    }
  }
}

TEST(JacobiWorkersTest, ANonFiniteValueInAnyPartReachesTheGuard) {
  HandMadeLines lines;
  for (int bad_state : {0, 3, 6}) {
    std::vector<double> x = {0.1, 0.3, 0.05, 0.2, 0.15, 0.125, 0.075};
    std::vector<double> d(x.size(), -1.0);
    d[bad_state] = INFINITY;  // an infinite value in that state's update
    std::vector<double> acc(x.size(), 0.0);
    JacobiWorkers workers(lines.runs, 3);
    RelaxationStep step(1.0, 0.0);
    workers.sweep(x.data(), acc.data(), d.data(), step);
    EXPECT_TRUE(step.nonFinite()) << "state " << bad_state;
  }
}

}  // namespace
