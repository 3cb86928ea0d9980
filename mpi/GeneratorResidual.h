// How far a vector is from balance over the distributed matrix: the export's
// residual max_i |(πQ)_i|, with q_ii minus the sum of row i's off-diagonal
// rates, as tarvex-iss computes it.
#pragma once

#include <petscmat.h>

#include "mpi/GeneratorMatrix.h"

// Collective. `transposed` is Qᵀ as assembled for the run, with q_ii on its
// diagonal when `has_diagonal`, otherwise only the off-diagonal rates (the
// diagonal then comes from g.diagonal). A component that is not a number
// makes the result not a number, so that it is seen.
double generatorResidual(Mat transposed, bool has_diagonal, const GeneratorMatrix& g, Vec x);

// The residual of the vector a method leaves, over the generator as it was
// before the method ran. A Krylov method changes the matrix it solves with,
// so for it the watch keeps a copy of the original, made before the solve
// and released after the measure, and only when the residual is wanted.
class ResidualWatch {
 public:
  // Collective.
  ResidualWatch(const GeneratorMatrix& g, bool wanted, bool method_changes_matrix,
                bool has_diagonal);
  ResidualWatch(const ResidualWatch&) = delete;
  ResidualWatch& operator=(const ResidualWatch&) = delete;
  ~ResidualWatch();

  // Collective: the residual of x, 0 when it is not wanted.
  double measure(const GeneratorMatrix& g, Vec x);

 private:
  bool wanted_;
  bool has_diagonal_;
  Mat original_ = nullptr;
};
