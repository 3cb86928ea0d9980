// Successive over-relaxation (Gauss-Seidel with weight 1): states are updated
// in increasing order, in place, each from the newest values of the others.
// The matrix is read one column at a time.
#pragma once

#include "solver/ISSSolver.h"
#include "statespace/FlatLineRuns.h"

class FlatStateLevel;

class SORSolver final : public ISSSolver {
 public:
  SORSolver(BaseStateLevel* level, int argc, char** argv);

  void compute_diagonal() override;
  void perform_iteration() override;
  void initialize_ds() override;
  void terminate_ds() override;

 private:
  // Any state level: every column through the abstract traversal.
  void virtualSweep();

  // Set when the state level is the flat one: its column lines, taken once
  // the storage holds columns, are walked directly.
  FlatStateLevel* flat_level = nullptr;
  FlatLineRuns lines;
  FlatLinePosition first_line{};
};
