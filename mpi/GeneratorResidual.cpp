/*
 * Measures how far a vector is from balance as the largest |(Qᵀx)_i| over all ranks, adding
 * q_ii·x_i from the diagonal vector when the matrix lacks it. ResidualWatch keeps an unchanged
 * copy of the matrix for methods that alter it, and releases that copy once the residual is taken.
 */
#include "mpi/GeneratorResidual.h"

#include <cmath>
#include <limits>

double generatorResidual(Mat transposed, bool has_diagonal, const GeneratorMatrix& g, Vec x) {
  Vec flow;
  VecDuplicate(x, &flow);
  // (Qᵀx)_i: the inflow into state i less its outflow.
  MatMult(transposed, x, flow);
  PetscInt m = 0;
  VecGetLocalSize(flow, &m);
  PetscScalar* f;
  const PetscScalar* d;
  const PetscScalar* xa;
  VecGetArray(flow, &f);
  VecGetArrayRead(g.diagonal, &d);
  VecGetArrayRead(x, &xa);
  // [largest magnitude, 1 when some component is not a number]
  double local[2] = {0, 0};
  for (PetscInt i = 0; i < m; ++i) {
    // Without a stored diagonal the product lacks the q_ii·x_i term, so it is added here.
    const double r = std::fabs(has_diagonal ? f[i] : f[i] + d[i] * xa[i]);
    // A NaN fails the comparison below and would vanish from the maximum, so it is flagged
    // separately.
    if (std::isnan(r)) local[1] = 1;
    if (r > local[0]) local[0] = r;
  }
  VecRestoreArrayRead(x, &xa);
  VecRestoreArrayRead(g.diagonal, &d);
  VecRestoreArray(flow, &f);
  VecDestroy(&flow);
  double global[2] = {0, 0};
  // One reduction takes the maximum of both; the flag is 1 if any rank saw a NaN.
  MPI_Allreduce(local, global, 2, MPI_DOUBLE, MPI_MAX, PETSC_COMM_WORLD);
  return global[1] != 0 ? std::numeric_limits<double>::quiet_NaN() : global[0];
}

ResidualWatch::ResidualWatch(const GeneratorMatrix& g, bool wanted, bool method_changes_matrix,
                             bool has_diagonal)
    : wanted_(wanted), has_diagonal_(has_diagonal) {
  // The copy is made before the solve can change g.matrix.
  if (wanted_ && method_changes_matrix) MatDuplicate(g.matrix, MAT_COPY_VALUES, &original_);
}

ResidualWatch::~ResidualWatch() { MatDestroy(&original_); }

double ResidualWatch::measure(const GeneratorMatrix& g, Vec x) {
  if (!wanted_) return 0;
  const double residual =
      generatorResidual(original_ != nullptr ? original_ : g.matrix, has_diagonal_, g, x);
  // Releases the copy once measured; the destructor covers runs where measure is never reached.
  MatDestroy(&original_);
  return residual;
}
