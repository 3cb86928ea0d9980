// The peak memory of a whole run, estimated before its first large
// allocation from the shape of its chain (ChainShape.h), the method and the
// number of threads. Each phase's peak is the sum of what lives in it, in
// the element sizes the storage, the solver and the evaluation really use;
// the run's peak is the largest phase's. Where a figure is unknown before
// the run (entries are sampled; the distinct values of a PV are not known)
// the estimate takes the usual case: a run is refused only when it clearly
// cannot fit.
#pragma once

#include "statespace/ChainShape.h"

struct RunSettings {
  bool jacobi = false;
  int threads = 1;  // the threads that evaluate PVs at once
  bool residual = false;  // -x: the export measures the residual at the end
};

struct MemoryEstimate {
  double load = 0;      // the ".arm" and ".var" files read into the storage
  double check = 0;     // the vectors and the closed-class search
  double iterate = 0;   // the vectors and the iterate kept over one more sweep
  double evaluate = 0;  // the vectors and every thread's sort space
  double residual = 0;  // with -x: the vectors and the residual's two sums
  double peak = 0;      // the largest of them, with the process itself
};

// tarvex-iss: one process holds the whole chain.
MemoryEstimate estimateSequentialRun(const ChainShape& shape, const RunSettings& settings);

// What a distributed run holds beside its band of the matrix, the rewards
// and the stationary methods' vectors.
struct DistributedSettings {
  // A Krylov method's work vectors (0 for a stationary method); such a
  // method also factors its band's block for its preconditioner.
  int krylov_vectors = 0;
  bool residual = false;  // -x: the export measures the residual at the end
};

// tarvex-iss-mpi: one process of `processes`, holding its band of about
// 1/processes of the states and entries.
MemoryEstimate estimateDistributedRank(const ChainShape& shape, int processes,
                                       const DistributedSettings& settings = {});

// What a process takes before any chain is loaded: code, libraries, stdio,
// the threads' stacks (measured: a run on a chain of a few states peaks at
// about 4.3 MiB).
inline constexpr double kProcessBaseBytes = 4.5 * 1024 * 1024;
// The same for a process of the distributed solver: MPI and PETSc.
inline constexpr double kDistributedProcessBaseBytes = 100.0 * 1024 * 1024;
