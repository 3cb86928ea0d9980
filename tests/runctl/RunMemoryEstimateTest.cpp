// The estimate of a sequential run's peak in the compact forms at their
// smallest: 8 bytes of line bookkeeping per state, 6 per entry (a coded
// rate and its index), 1 per state and variable; the phases add the
// vectors (16 bytes per state, 24 with Jacobi), the closed-class search's
// 5 bytes per state, the iterate kept over one more sweep (8) or, with -x,
// the residual's two sums (16), and the peak takes 16 % over the largest
// phase and the process's own 4.5 MiB. A per-state array of 2 MiB or more
// counts as the allocator places it, rounded up to whole huge pages where
// that adds at most an eighth.
#include "runctl/RunMemoryEstimate.h"

#include <gtest/gtest.h>

namespace {

TEST(RunMemoryEstimate, CountsTheStorageInItsCompactForms) {
  struct Case {
    const char* name;
    bool jacobi;
    double check;     // storage + vectors + 5 n
    double iterate;   // storage + vectors + one more vector
    double evaluate;  // storage + vectors
  };
  // A million states, three entries a state, ten variables. The two line
  // arrays of 4e6 bytes take 4 MiB each and the vectors of 8e6 bytes 8 MiB;
  // the variables' arrays of 1e6 bytes are not rounded. Storage: 8 MiB
  // + 18e6 + 10e6.
  const double vector = 8 * 1048576.0;
  const double storage = 8 * 1048576.0 + 18e6 + 10e6;
  const Case cases[] = {
      {"sor", false, storage + 2 * vector + 5e6, storage + 3 * vector, storage + 2 * vector},
      {"jacobi", true, storage + 3 * vector + 5e6, storage + 4 * vector, storage + 3 * vector},
  };
  ChainShape shape;
  shape.states = 1000000;
  shape.entries = 3e6;
  shape.variables = 10;
  shape.arm_bytes = 40000000;
  shape.var_bytes = 200000000;
  for (const Case& c : cases) {
    RunSettings settings;
    settings.jacobi = c.jacobi;
    const MemoryEstimate estimate = estimateSequentialRun(shape, settings);
    EXPECT_DOUBLE_EQ(estimate.check, c.check) << c.name;
    EXPECT_DOUBLE_EQ(estimate.iterate, c.iterate) << c.name;
    EXPECT_DOUBLE_EQ(estimate.evaluate, c.evaluate) << c.name;
    // Loading adds at most a chunk of parsed rows (12 MiB) and two file
    // buffers to the storage, less than the vectors and the kept iterate.
    EXPECT_GT(estimate.load, storage) << c.name;
    EXPECT_LT(estimate.load, c.iterate) << c.name;
    EXPECT_DOUBLE_EQ(estimate.peak, 1.16 * (4.5 * 1024 * 1024 + c.iterate)) << c.name;
    // With -x the export's residual adds two sums per state at the end,
    // which then outweighs the kept iterate.
    RunSettings exporting = settings;
    exporting.residual = true;
    const MemoryEstimate with_residual = estimateSequentialRun(shape, exporting);
    EXPECT_DOUBLE_EQ(with_residual.residual, c.evaluate + 2 * vector) << c.name;
    EXPECT_DOUBLE_EQ(with_residual.peak, 1.16 * (4.5 * 1024 * 1024 + c.evaluate + 2 * vector))
        << c.name;
    // Four threads read both files in pieces of 1 MiB: each holds one
    // piece's text and up to three parsed pieces of twice that.
    settings.threads = 4;
    EXPECT_DOUBLE_EQ(estimateSequentialRun(shape, settings).load,
                     estimate.load + 4 * 7 * 1024.0 * 1024.0)
        << c.name;
  }
}

// tarvex-iss-mpi, two processes, a million states with three entries each
// and ten variables: a band holds 500,000 states and 1,500,000 entries.
// Its matrix takes 12 bytes per entry and state (the diagonal stored) and
// 4 per row, 26e6; rewards 40e6, the stationary vectors 20e6. A Krylov
// method adds the factor of its block (as large as the band's matrix) and
// 8 bytes per state for each work vector; with -x it keeps the matrix as
// loaded beside the one it changed, and the residual needs one more vector.
TEST(RunMemoryEstimate, DistributedRunsCountWhatTheirMethodHolds) {
  struct Case {
    const char* name;
    int krylov_vectors;
    bool residual;
    double largest;  // the largest phase, without the process itself
  };
  const double check = 26e6 + 40e6 + 20e6;
  const Case cases[] = {
      {"stationary", 0, false, check},
      {"stationary, -x", 0, true, check + 4e6},
      {"bicgstab", 11, false, check + 26e6 + 11 * 4e6},
      {"gmres, restart 30", 36, false, check + 26e6 + 36 * 4e6},
      {"gmres, -x", 36, true, check + 26e6 + 36 * 4e6 + 26e6},
  };
  ChainShape shape;
  shape.states = 1000000;
  shape.entries = 3e6;
  shape.variables = 10;
  for (const Case& c : cases) {
    DistributedSettings settings;
    settings.krylov_vectors = c.krylov_vectors;
    settings.residual = c.residual;
    const MemoryEstimate estimate = estimateDistributedRank(shape, 2, settings);
    // Loading holds the parsed rows (24 bytes per entry, 8 per row) and the matrix.
    EXPECT_DOUBLE_EQ(estimate.load, 36e6 + 4e6 + 26e6) << c.name;
    EXPECT_DOUBLE_EQ(estimate.peak, kDistributedProcessBaseBytes + c.largest) << c.name;
  }
}

}  // namespace
