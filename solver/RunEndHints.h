// What both solver programs say on standard error when a solve has ended:
// after a run that did not converge, what happened and what usually helps;
// after one that converged by the step test, a warning when its vector may
// still be far from the steady state. One copy of the texts, so that
// tarvex-iss and tarvex-iss-mpi say the same.
#pragma once

#include <string>
#include <vector>

#include "solver/ErrorEstimate.h"
#include "solver/IterationOutcome.h"

struct RunEndFacts {
  std::string program;  // opens every line: "tarvex-iss" or "tarvex-iss-mpi"
  std::string method;   // "sor", "jacobi", "gmres" or "bicgstab"
  double weight = 1;
  double accuracy = 0;
  long long states = 0;
  int iterations = 0;
  IterationOutcome outcome = IterationOutcome::Converged;
  // Relaxation methods: the last largest changes, oldest first, and the
  // estimate made from them.
  std::vector<double> recent_changes;
  ErrorEstimate estimate;
  // Krylov methods: PETSc's name for how the solve ended (its
  // KSPConvergedReason) and the final relative residual.
  std::string krylov_reason;
  double relative_residual = 0;
};

bool isKrylov(const std::string& method);

// The last largest changes that a stall hint shows, oldest first.
std::vector<double> lastChanges(const DifferenceHistory& history);

// After a run that did not converge or diverged: what happened and what
// usually helps, one line each.
std::string stallHint(const RunEndFacts& facts);

// After a converged run: a warning when the estimated error is more than ten
// times the accuracy, or the accuracy more than 1 % of the mean probability
// 1/n, with what helps; empty otherwise.
std::string accuracyWarning(const RunEndFacts& facts);

// The number of decimal digits (-a) at which the estimated error would come
// down to the accuracy asked for, or the mean probability be resolved to
// 1 %; at least one more than the present accuracy has, at most 16.
int digitsThatWouldHelp(const RunEndFacts& facts);
