// The transposed generator Qᵀ as a distributed AIJ matrix: row i holds the
// rates into state i, so that πᵀQ = 0 becomes Qᵀπ = 0. Rows follow the bands
// of the state-space file's shares; each rank sends the rates of its rows of
// Q to the ranks that own their columns while the matrix is assembled.
#pragma once

#include <petscmat.h>

#include "mpi/ArmShare.h"

struct GeneratorMatrix {
  Mat matrix = nullptr;      // Qᵀ, with or without its diagonal
  Vec diagonal = nullptr;    // q_ii: minus the sum of the off-diagonal rates of row i of Q
  long long nonzero = 0;     // states plus off-diagonal entries, as the report counts them
  int first_absorbing = -1;  // the lowest state with |q_ii| below 1e-11, or -1
};

// Collective. Entries stored on the diagonal of the file take no part, as
// in the sequential solver; repeated entries are added. With
// `with_diagonal` the matrix holds q_ii on its diagonal, otherwise only the
// off-diagonal rates.
GeneratorMatrix assembleTransposedGenerator(const ArmShare& arm, bool with_diagonal);

void destroyGeneratorMatrix(GeneratorMatrix& g);
