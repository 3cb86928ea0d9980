#include "mpi/Methods.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <petscksp.h>

#include "mpi/ClosedClassCheck.h"
#include "report/RunProgress.h"
#include "solver/ConvergenceDecision.h"
#include "solver/DifferenceHistory.h"
#include "solver/ErrorEstimate.h"
#include "solver/RunEndHints.h"
#include "solver/SolveReport.h"

namespace {

constexpr double kVnormFloor = 1e-11;
// Stands for the change of the sweep before the first one.
constexpr double kInitialPreviousDifference = 1e9;
constexpr int kPinningSweeps = 20;
// The true relative residual of a converged Krylov solve may exceed the one
// the method carried along by rounding; beyond this factor (and this floor,
// near the precision of a double) the two disagree.
constexpr double kResidualSlack = 100;
constexpr double kResidualFloor = 1e-14;

MPI_Comm comm() { return PETSC_COMM_WORLD; }

double globalMax(double local) {
  double global = 0;
  MPI_Allreduce(&local, &global, 1, MPI_DOUBLE, MPI_MAX, comm());
  return global;
}

bool anyRank(bool local) {
  int flag = local ? 1 : 0;
  int any = 0;
  MPI_Allreduce(&flag, &any, 1, MPI_INT, MPI_MAX, comm());
  return any != 0;
}

void setUniform(Vec x) {
  PetscInt n = 0;
  VecGetSize(x, &n);
  VecSet(x, 1.0 / static_cast<double>(n));
}

// The largest magnitude of a component, never below 1e-11.
double vnorm(Vec x) {
  const PetscScalar* a;
  PetscInt m = 0;
  VecGetLocalSize(x, &m);
  VecGetArrayRead(x, &a);
  double norm = kVnormFloor;
  for (PetscInt i = 0; i < m; ++i) {
    const double magnitude = std::fabs(a[i]);
    if (magnitude > norm) norm = magnitude;
  }
  VecRestoreArrayRead(x, &a);
  return globalMax(norm);
}

// max_i |after_i / sum(after) - before_i / sum(before)| over all ranks.
double normalisedChangeAcrossRanks(Vec before, Vec after) {
  PetscScalar sum_before = 0;
  PetscScalar sum_after = 0;
  VecSum(before, &sum_before);
  VecSum(after, &sum_after);
  const double scale_before = 1 / sum_before;
  const double scale_after = 1 / sum_after;
  const PetscScalar* b;
  const PetscScalar* a;
  PetscInt m = 0;
  VecGetLocalSize(after, &m);
  VecGetArrayRead(before, &b);
  VecGetArrayRead(after, &a);
  double largest = 0;
  for (PetscInt i = 0; i < m; ++i) {
    const double change = std::fabs(a[i] * scale_after - b[i] * scale_before);
    if (!(change <= largest)) largest = change;  // a NaN stays, so that it is seen
  }
  VecRestoreArrayRead(before, &b);
  VecRestoreArrayRead(after, &a);
  // MPI_MAX would drop a NaN on some implementations: it travels as infinity.
  return globalMax(std::isnan(largest) ? HUGE_VAL : largest);
}

// Scales x to sum 1; true when some component is not finite afterwards.
bool normalise(Vec x) {
  PetscScalar sum = 0;
  VecSum(x, &sum);
  const double scale = 1 / sum;
  PetscScalar* a;
  PetscInt m = 0;
  VecGetLocalSize(x, &m);
  VecGetArray(x, &a);
  double guard = 0;
  for (PetscInt i = 0; i < m; ++i) {
    const double p = a[i] * scale;
    a[i] = p;
    guard += p - p;
  }
  VecRestoreArray(x, &a);
  return anyRank(!(guard == 0));
}

// The sequential driver's loop around a sweep that returns this rank's
// largest change and whether some new component is not finite.
template <typename Sweep>
MethodResult iterate(Vec x, const IterationSettings& settings, Sweep sweep) {
  MethodResult result;
  setUniform(x);
  DifferenceHistory history;
  double previous_difference = kInitialPreviousDifference;
  for (;;) {
    double local_diff = 0;
    bool local_non_finite = false;
    sweep(local_diff, local_non_finite);
    double pair[2] = {local_diff, local_non_finite ? 1.0 : 0.0};
    double global[2];
    MPI_Allreduce(pair, global, 2, MPI_DOUBLE, MPI_MAX, comm());
    result.max_diff = global[0];
    const bool non_finite = global[1] != 0;
    ++result.iterations;
    runProgress().iteration(result.iterations, result.max_diff, settings.accuracy);
    history.push(result.max_diff);
    if (settings.progress != nullptr && settings.verbosity > 0 &&
        result.iterations % settings.verbosity == 0) {
      runProgress().clear();
      writeProgressLines(settings.progress, result.iterations, result.max_diff);
    }
    // A growing change only marks the norm; the report decides what it means.
    if (result.max_diff > previous_difference) result.divergence_norm = vnorm(x);
    result.non_finite = non_finite;
    const SweepRecord record{result.iterations, result.max_diff, result.divergence_norm,
                             non_finite};
    if (!continueSweeping(record, settings.accuracy, settings.maxiter)) break;
    previous_difference = result.max_diff;
  }
  std::optional<double> change;
  if (!result.non_finite && history.size() >= 2) {
    // One more sweep on the iterate, which is then put back as it was.
    Vec kept;
    VecDuplicate(x, &kept);
    VecCopy(x, kept);
    double ignored_diff = 0;
    bool ignored_non_finite = false;
    sweep(ignored_diff, ignored_non_finite);
    change = normalisedChangeAcrossRanks(kept, x);
    VecCopy(kept, x);
    VecDestroy(&kept);
  }
  result.estimate = estimateError(history, change);
  if (normalise(x)) result.non_finite = true;
  result.recent_changes = lastChanges(history);
  return result;
}

}  // namespace

MethodResult runJacobi(const GeneratorMatrix& g, Vec x, const IterationSettings& settings) {
  Vec s;
  Vec inverse_diagonal;
  VecDuplicate(x, &s);
  VecDuplicate(g.diagonal, &inverse_diagonal);
  VecCopy(g.diagonal, inverse_diagonal);
  VecReciprocal(inverse_diagonal);
  const double weight = settings.weight;
  const double one_minus_weight = 1 - weight;
  MethodResult result = iterate(x, settings, [&](double& max_diff, bool& non_finite) {
    // S = R x from the previous sweep's values only.
    MatMult(g.matrix, x, s);
    PetscScalar* xa;
    const PetscScalar* sa;
    const PetscScalar* da;
    PetscInt m = 0;
    VecGetLocalSize(x, &m);
    VecGetArray(x, &xa);
    VecGetArrayRead(s, &sa);
    VecGetArrayRead(inverse_diagonal, &da);
    double guard = 0;
    for (PetscInt i = 0; i < m; ++i) {
      const double old = xa[i];
      const double updated = (-weight * sa[i]) * da[i] + one_minus_weight * old;
      xa[i] = updated;
      guard += updated - updated;
      const double change = std::fabs(updated - old);
      if (change > max_diff) max_diff = change;
    }
    VecRestoreArray(x, &xa);
    VecRestoreArrayRead(s, &sa);
    VecRestoreArrayRead(inverse_diagonal, &da);
    non_finite = !(guard == 0);
  });
  VecDestroy(&s);
  VecDestroy(&inverse_diagonal);
  return result;
}

MethodResult runGaussSeidel(const GeneratorMatrix& g, Vec x, const IterationSettings& settings) {
  Vec zero;
  Vec old;
  VecDuplicate(x, &zero);
  VecDuplicate(x, &old);
  VecSet(zero, 0.0);
  MethodResult result = iterate(x, settings, [&](double& max_diff, bool& non_finite) {
    VecCopy(x, old);
    // Within the band each state already sees this sweep's new values of
    // the states before it; values from other bands are the previous sweep's.
    MatSOR(g.matrix, zero, settings.weight, SOR_LOCAL_FORWARD_SWEEP, 0.0, 1, 1, x);
    const PetscScalar* xa;
    const PetscScalar* oa;
    PetscInt m = 0;
    VecGetLocalSize(x, &m);
    VecGetArrayRead(x, &xa);
    VecGetArrayRead(old, &oa);
    double guard = 0;
    for (PetscInt i = 0; i < m; ++i) {
      guard += xa[i] - xa[i];
      const double change = std::fabs(xa[i] - oa[i]);
      if (change > max_diff) max_diff = change;
    }
    VecRestoreArrayRead(x, &xa);
    VecRestoreArrayRead(old, &oa);
    non_finite = !(guard == 0);
  });
  VecDestroy(&zero);
  VecDestroy(&old);
  return result;
}

namespace {

// Feeds the terminal's line with every Krylov iteration: the residual
// relative to the right-hand side, as the convergence test measures it.
struct KrylovWatch {
  double b_norm;
  double accuracy;
};

PetscErrorCode watchKrylov(KSP, PetscInt iteration, PetscReal residual, void* context) {
  const KrylovWatch* watch = static_cast<const KrylovWatch*>(context);
  if (iteration > 0) {
    runProgress().iteration(static_cast<int>(iteration),
                            watch->b_norm > 0 ? residual / watch->b_norm : residual,
                            watch->accuracy, true);
  }
  return 0;
}

}  // namespace

void relaxedStart(const GeneratorMatrix& g, Vec x) {
  Vec zero;
  VecDuplicate(x, &zero);
  VecSet(zero, 0.0);
  setUniform(x);
  for (int sweep = 0; sweep < kPinningSweeps; ++sweep) {
    MatSOR(g.matrix, zero, 1.0, SOR_LOCAL_FORWARD_SWEEP, 0.0, 1, 1, x);
    // Keeps the values in range whatever the chain does to their scale.
    PetscReal norm = 0;
    VecNorm(x, NORM_INFINITY, &norm);
    if (!(norm > 0) || !std::isfinite(norm)) {
      setUniform(x);
      break;
    }
    VecScale(x, 1.0 / norm);
  }
  VecDestroy(&zero);
}

PetscInt pinnedState(const GeneratorMatrix& g, Vec start, PetscInt reached_by_all) {
  Vec magnitudes;
  VecDuplicate(start, &magnitudes);
  VecCopy(start, magnitudes);
  VecAbs(magnitudes);
  PetscInt state = 0;
  PetscReal largest = 0;
  VecMax(magnitudes, &state, &largest);
  VecDestroy(&magnitudes);
  if (state < 0 || (state != reached_by_all && !everyStateReaches(g.matrix, state))) {
    return reached_by_all;
  }
  return state;
}

namespace {

// The value of component `state` on every rank.
double componentEverywhere(Vec x, PetscInt state) {
  PetscInt lo = 0;
  PetscInt hi = 0;
  VecGetOwnershipRange(x, &lo, &hi);
  double local = 0;
  if (state >= lo && state < hi) {
    const PetscScalar* a;
    VecGetArrayRead(x, &a);
    local = a[state - lo];
    VecRestoreArrayRead(x, &a);
  }
  double value = 0;
  // Exactly one rank owns the state; the others add 0.
  MPI_Allreduce(&local, &value, 1, MPI_DOUBLE, MPI_SUM, comm());
  return value;
}

}  // namespace

MethodResult runKrylov(GeneratorMatrix& g, Method method, Vec x,
                       const IterationSettings& settings, PetscInt reached_by_all) {
  MethodResult result;
  relaxedStart(g, x);
  const PetscInt pinned = pinnedState(g, x, reached_by_all);
  const double at_pinned = componentEverywhere(x, pinned);
  if (method == Method::Gmres) {
    // GMRES starts from 0 away from the fixed state: from the relaxed
    // vector, whose remaining error lies in the slow modes, restarted GMRES
    // needs many times the iterations on tandem queues.
    VecSet(x, 0.0);
  } else if (at_pinned > 0 && std::isfinite(at_pinned)) {
    // BiCGStab starts from the relaxed vector, scaled so that the fixed
    // state holds 1. From a start that is 0 away from the fixed state the
    // first residual lies on the fixed state's few neighbours; BiCGStab's
    // shadow residual is that first residual, and its inner products with
    // the new directions then vanish exactly after a step or two (a
    // breakdown on an M/M/1/K queue and on tandem queues). A start spread
    // over every state spreads the residual over them too.
    VecScale(x, 1.0 / at_pinned);
  } else {
    VecSet(x, 1.0);
  }
  PetscInt lo = 0;
  PetscInt hi = 0;
  MatGetOwnershipRange(g.matrix, &lo, &hi);
  const bool mine = pinned >= lo && pinned < hi;

  // Row and column of the fixed state are replaced by the equation x_p = 1;
  // its column's rates move to the right-hand side.
  Vec b;
  VecDuplicate(x, &b);
  VecSet(b, 0.0);
  if (mine) VecSetValue(x, pinned, 1.0, INSERT_VALUES);
  VecAssemblyBegin(x);
  VecAssemblyEnd(x);
  MatZeroRowsColumns(g.matrix, mine ? 1 : 0, &pinned, 1.0, x, b);
  KSP ksp;
  KSPCreate(comm(), &ksp);
  KSPSetOperators(ksp, g.matrix, g.matrix);
  KSPSetType(ksp, method == Method::Gmres ? KSPGMRES : KSPBCGS);
  PC pc;
  KSPGetPC(ksp, &pc);
  PCSetType(pc, PCBJACOBI);
  // Right preconditioning, so that the residual tested is that of the system.
  KSPSetPCSide(ksp, PC_RIGHT);
  KSPSetNormType(ksp, KSP_NORM_UNPRECONDITIONED);
  KSPSetTolerances(ksp, settings.accuracy, PETSC_DEFAULT, PETSC_DEFAULT,
                   settings.maxiter > 0 ? settings.maxiter : 1);
  KSPSetInitialGuessNonzero(ksp, PETSC_TRUE);
  KSPSetFromOptions(ksp);
  KrylovWatch watch{0, settings.accuracy};
  VecNorm(b, NORM_2, &watch.b_norm);
  KSPMonitorSet(ksp, watchKrylov, &watch, nullptr);
  KSPSolve(ksp, b, x);

  KSPConvergedReason reason;
  KSPGetConvergedReason(ksp, &reason);
  PetscInt iterations = 0;
  KSPGetIterationNumber(ksp, &iterations);
  KSPDestroy(&ksp);

  // The residual of the system itself, b - A x, rather than the one the
  // method carries along: a method or an option after "--" whose own
  // residual drifted from the true one must not be reported converged.
  Vec r;
  VecDuplicate(b, &r);
  MatMult(g.matrix, x, r);
  VecAYPX(r, -1.0, b);
  PetscReal r_norm = 0;
  PetscReal b_norm = 0;
  VecNorm(r, NORM_2, &r_norm);
  VecNorm(b, NORM_2, &b_norm);
  VecDestroy(&r);
  VecDestroy(&b);

  result.iterations = static_cast<int>(iterations);
  result.residual = b_norm > 0 ? r_norm / b_norm : r_norm;
  result.krylov_reason = std::string("KSP_") + KSPConvergedReasons[reason];
  const bool residual_agrees =
      result.residual <= kResidualSlack * std::max(settings.accuracy, kResidualFloor);
  result.converged = reason > 0 && residual_agrees;
  if (reason > 0 && !residual_agrees) result.krylov_reason += " (but the true residual is larger)";
  result.reached_limit = reason == KSP_DIVERGED_ITS;
  if (normalise(x)) result.non_finite = true;
  return result;
}
