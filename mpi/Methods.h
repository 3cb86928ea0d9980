// The methods of the distributed solver, each from the uniform start vector
// to a normalised steady-state vector.
//
// - jacobi: x ← ω(−D⁻¹R x) + (1−ω)x with R the off-diagonal part of Qᵀ;
// - gs: SOR within each rank's band, Jacobi between bands (one local forward
//   sweep of MatSOR per iteration);
//   both with the sequential driver's stopping rule: stop when the largest
//   absolute change of a component is at or below the accuracy, or at the
//   iteration limit, watching for growth and for values that are not finite;
// - gmres, bicgstab: Krylov solves of the singular system Qᵀx = 0 made
//   regular by fixing one state's value to 1, started from a few relaxation
//   sweeps, block-Jacobi/ILU(0) preconditioned by default, converged when
//   PETSc's solve converged and the true relative residual ‖b − Ax‖/‖b‖ is
//   near the accuracy.
#pragma once

#include <cstdio>

#include <petscvec.h>

#include "mpi/GeneratorMatrix.h"
#include "mpi/MpiSteadyStateSolver.h"

struct IterationSettings {
  double accuracy = 1e-9;
  double weight = 1.0;
  int maxiter = 300000;
  int verbosity = 0;
  FILE* progress = nullptr;  // rank 0's results file, null elsewhere
};

// `x` receives the normalised vector. The matrix must be the one the method
// needs: without its diagonal for jacobi, with it for the others.
MethodResult runJacobi(const GeneratorMatrix& g, Vec x, const IterationSettings& settings);
MethodResult runGaussSeidel(const GeneratorMatrix& g, Vec x, const IterationSettings& settings);
// Changes the matrix (the fixed state's row and column). `reached_by_all`
// is a state that every state reaches (ClosedClassCheck.h).
MethodResult runKrylov(GeneratorMatrix& g, Method method, Vec x,
                       const IterationSettings& settings, PetscInt reached_by_all);

// A few relaxation sweeps from the uniform vector into `x`, scaled to a
// largest component of 1: the Krylov methods' start. The matrix must hold
// its diagonal.
void relaxedStart(const GeneratorMatrix& g, Vec x);

// The state whose value the Krylov methods fix. Fixing it leaves a regular
// system only if every state reaches it, so it must lie in the chain's closed
// class. Preferred is the largest component of `start` (relaxedStart), a
// well-scaled choice; a transient state that gathers much inflow can be
// largest too, and then `reached_by_all` is taken.
PetscInt pinnedState(const GeneratorMatrix& g, Vec start, PetscInt reached_by_all);
