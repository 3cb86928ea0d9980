// When the iteration stops and what its end means, for both solver programs.
#pragma once

#include "solver/IterationOutcome.h"

// The measures of the last sweep and of the whole iteration that the decision reads.
struct SweepRecord {
  int iterations = 0;
  double max_diff = 0;
  double divergence_norm = 0;  // vnorm of the last sweep whose change grew; 0 if none did
  bool non_finite = false;     // some component was not finite
};

// Another sweep follows only while the last one left every component finite,
// changed some component by more than the accuracy and the limit is not reached.
bool continueSweeping(const SweepRecord& record, double accuracy, int maxiter);

// The meaning of the end: a non-finite iterate first, then a last change
// still above the accuracy (the iteration limit ended the loop), then a norm
// that grew to 1.7e300, otherwise convergence.
IterationOutcome decideOutcome(const SweepRecord& record, double accuracy);
