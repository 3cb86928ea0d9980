/*
 * Builds the transposed generator Qᵀ from this rank's band of rows of Q in two passes. The first
 * pass counts the entries of each row of Qᵀ for preallocation: counts for rows in the band go into
 * a local array, and counts for other ranks' rows go into a distributed vector assembled across
 * ranks. The second pass inserts each row of Q as a column of Qᵀ with ADD_VALUES, so repeated
 * entries are summed and entries for foreign rows travel to their owners during assembly. Last, it
 * fills the diagonal vector, finds the lowest absorbing state by a minimum over ranks and totals
 * the nonzeros.
 */
#include "mpi/GeneratorMatrix.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// A state whose total outflow |q_ii| is below this counts as absorbing.
constexpr double kAbsorbingThreshold = 1e-11;
}  // namespace

GeneratorMatrix assembleTransposedGenerator(const ArmShare& arm, bool with_diagonal) {
  MPI_Comm comm = PETSC_COMM_WORLD;
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  const int n = arm.state_count;
  const int lo = arm.first_row;
  const int hi = lo + arm.rows;
  GeneratorMatrix g;

  // Entry (r, c) of Q lands in row c of Qᵀ, column r. Column r is in this
  // rank's band, so the entry is in the diagonal block exactly when row c is.
  Vec diagonal_block_count;
  // Both counters have the same row layout as Qᵀ, so any rank can add to a row another rank owns.
  Vec off_block_count;
  VecCreateMPI(comm, arm.rows, n, &diagonal_block_count);
  VecDuplicate(diagonal_block_count, &off_block_count);
  // With the diagonal each row starts with one counted slot for q_ii.
  VecSet(diagonal_block_count, with_diagonal ? 1.0 : 0.0);
  VecSet(off_block_count, 0.0);
  VecDuplicate(diagonal_block_count, &g.diagonal);

  // Counts off-diagonal entries, repeats included, for the nonzero total.
  long long local_nonzero = 0;
  std::vector<double> diagonal(static_cast<std::size_t>(arm.rows), 0.0);
  {
    PetscScalar* dcount;
    VecGetArray(diagonal_block_count, &dcount);
    const PetscScalar one = 1.0;
    for (int i = 0; i < arm.rows; ++i) {
      const int r = lo + i;
      for (std::int64_t e = arm.row_start[i]; e < arm.row_start[i + 1]; ++e) {
        const int c = arm.columns[static_cast<std::size_t>(e)];
        // A rate stored on the diagonal enters neither q_ii nor the matrix.
        if (c == r) continue;
        // q_ii is minus the sum of the row's rates: rates 2 and 3 to other states give -5.
        diagonal[static_cast<std::size_t>(i)] -= arm.rates[static_cast<std::size_t>(e)];
        ++local_nonzero;
        if (c >= lo && c < hi) {
          dcount[c - lo] += 1.0;
        } else {
          const PetscInt row = c;
          // A row of Qᵀ owned by another rank: the addition is stashed until assembly.
          VecSetValues(off_block_count, 1, &row, &one, ADD_VALUES);
        }
      }
    }
    VecRestoreArray(diagonal_block_count, &dcount);
  }
  // Collective, and it must finish before the off-band counts are read below.
  VecAssemblyBegin(off_block_count);
  VecAssemblyEnd(off_block_count);

  std::vector<PetscInt> d_nnz(static_cast<std::size_t>(arm.rows));
  std::vector<PetscInt> o_nnz(static_cast<std::size_t>(arm.rows));
  {
    const PetscScalar* dcount;
    const PetscScalar* ocount;
    VecGetArrayRead(diagonal_block_count, &dcount);
    VecGetArrayRead(off_block_count, &ocount);
    for (int i = 0; i < arm.rows; ++i) {
      // Repeated entries are counted twice: room to spare, never too little.
      d_nnz[i] = std::min<PetscInt>(static_cast<PetscInt>(dcount[i]), arm.rows);
      o_nnz[i] = std::min<PetscInt>(static_cast<PetscInt>(ocount[i]), n - arm.rows);
    }
    VecRestoreArrayRead(diagonal_block_count, &dcount);
    VecRestoreArrayRead(off_block_count, &ocount);
  }
  VecDestroy(&diagonal_block_count);
  VecDestroy(&off_block_count);

  MatCreate(comm, &g.matrix);
  MatSetSizes(g.matrix, arm.rows, arm.rows, n, n);
  MatSetType(g.matrix, MATAIJ);
  // Both calls are made because PETSc ignores the one that does not match the type chosen at run
  // time, Seq on one process and MPI on several.
  MatSeqAIJSetPreallocation(g.matrix, 0, d_nnz.data());
  MatMPIAIJSetPreallocation(g.matrix, 0, d_nnz.data(), 0, o_nnz.data());
  // Point-wise relaxation: with inodes a sweep would treat groups of rows
  // with equal structure as blocks, which is not Gauss-Seidel.
  MatSetOption(g.matrix, MAT_USE_INODES, PETSC_FALSE);
  // Frees the counts before assembly, where the matrix needs its memory.
  std::vector<PetscInt>().swap(d_nnz);
  std::vector<PetscInt>().swap(o_nnz);

  // Row r of Q is column r of Qᵀ: one call per row of the file.
  std::vector<PetscInt> targets;
  std::vector<PetscScalar> values;
  for (int i = 0; i < arm.rows; ++i) {
    const PetscInt r = lo + i;
    targets.clear();
    values.clear();
    for (std::int64_t e = arm.row_start[i]; e < arm.row_start[i + 1]; ++e) {
      const int c = arm.columns[static_cast<std::size_t>(e)];
      if (c == r) continue;
      targets.push_back(c);
      values.push_back(arm.rates[static_cast<std::size_t>(e)]);
    }
    if (with_diagonal) {
      targets.push_back(r);
      values.push_back(diagonal[static_cast<std::size_t>(i)]);
    }
    if (!targets.empty()) {
      // Sets one column r of Qᵀ with many rows; rows outside the band reach their owners at
      // assembly.
      MatSetValues(g.matrix, static_cast<PetscInt>(targets.size()), targets.data(), 1, &r,
                   values.data(), ADD_VALUES);
    }
  }
  // Collective: every rank must take part, even one with no rows.
  MatAssemblyBegin(g.matrix, MAT_FINAL_ASSEMBLY);
  MatAssemblyEnd(g.matrix, MAT_FINAL_ASSEMBLY);

  {
    PetscScalar* d;
    VecGetArray(g.diagonal, &d);
    // n means no absorbing state found here; because i rises, only the first absorbing state is
    // kept.
    int absorbing = n;
    for (int i = 0; i < arm.rows; ++i) {
      d[i] = diagonal[static_cast<std::size_t>(i)];
      if (absorbing == n && std::fabs(d[i]) < kAbsorbingThreshold) absorbing = lo + i;
    }
    VecRestoreArray(g.diagonal, &d);
    int first = n;
    // The minimum over ranks is the lowest absorbing state overall; n then becomes -1.
    MPI_Allreduce(&absorbing, &first, 1, MPI_INT, MPI_MIN, comm);
    g.first_absorbing = first < n ? first : -1;
  }
  MPI_Allreduce(&local_nonzero, &g.nonzero, 1, MPI_LONG_LONG, MPI_SUM, comm);
  // Each state counts once, as the report counts the diagonal.
  g.nonzero += n;
  return g;
}

void destroyGeneratorMatrix(GeneratorMatrix& g) {
  MatDestroy(&g.matrix);
  VecDestroy(&g.diagonal);
}
