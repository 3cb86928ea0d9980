// Weighted Jacobi: every new component comes from the previous sweep's
// vector, so a sweep first accumulates all off-diagonal products in one pass
// over all entries and only then updates the vector.
#pragma once

#include <memory>

#include "solver/ISSSolver.h"
#include "solver/JacobiWorkers.h"
#include "statespace/FlatLineRuns.h"

class FlatStateLevel;

class JacobiSolver final : public ISSSolver {
 public:
  JacobiSolver(BaseStateLevel* level, int argc, char** argv);
  ~JacobiSolver() override;

  void compute_diagonal() override;
  void perform_iteration() override;
  void initialize_ds() override;
  void terminate_ds() override;

  // Entry i collects the sum over column i of rate * x[row] during a sweep;
  // all zero between sweeps.
  double* accumulator = nullptr;

  // How many threads a sweep over the flat state level may use (the
  // machine's, or fewer as TARVEX_THREADS says); 1 sweeps on the calling
  // thread alone. Read when the solve starts. Every count gives the same
  // bits.
  int thread_count = 1;

 private:
  // Any state level: all entries through the abstract traversal.
  void virtualSweep();

  // Set when the state level is the flat one: its column lines are walked
  // directly, split over the workers when there is more than one thread.
  FlatStateLevel* flat_level = nullptr;
  FlatLineRuns lines;
  std::unique_ptr<JacobiWorkers> workers;
};
