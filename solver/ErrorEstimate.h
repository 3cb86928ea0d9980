// How far the normalised vector may still be from the steady state when the
// iteration stops, judged from how fast the largest change of a sweep fell.
//
// For a linear iteration with contraction factor rho < 1 the change of a
// sweep shrinks like rho^m, and the distance to the limit is about the last
// change times rho/(1 - rho). The change that counts is that of the
// normalised vector: the iterate of a singular system also drifts in scale
// (often most of its change), which normalising removes, so the change of
// one more sweep is measured on the normalised vectors. rho is measured from the kept changes: the
// largest change of the newest few sweeps against the largest of as many
// sweeps some distance back. Taking the largest of a few sweeps smooths out
// an iteration that oscillates (Jacobi on a periodic chain, complex leading
// eigenvalues) with a period up to that block length. This is a heuristic,
// not a bound: it assumes the sweeps have settled into their slowest mode.
#pragma once

#include <optional>

#include "solver/DifferenceHistory.h"

struct ErrorEstimate {
  // rho; absent with fewer than two sweeps, or when the older changes were
  // 0 or not finite (nothing to compare with). May be 1 or more.
  std::optional<double> convergence_factor;
  // The change of the normalised vector × rho/(1 - rho): about the largest
  // error of a component of the normalised vector. Absent without rho, when
  // rho is 1 or more (the changes did not fall, so they say nothing about
  // the distance) or without a measured change.
  std::optional<double> error;
};

// `normalised_change`: the largest change of a component of the normalised
// vector over one more sweep (normalisedChange), absent when not measured.
ErrorEstimate estimateError(const DifferenceHistory& history,
                            std::optional<double> normalised_change);

// max_i |after_i / sum(after) - before_i / sum(before)| over `count`
// components; NaN when a sum is 0 or a value is not finite.
double normalisedChange(const double* before, const double* after, long long count);
