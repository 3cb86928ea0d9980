/*
 * Computes truncated Poisson weights for a rate lambda. pois_pts picks left and right truncation
 * points from the error bound epsilon and fills the weights by recursion outward from the mode. It
 * then sums them from both ends and normalises them, after optionally turning them into tail sums.
 * The caller receives left, right and a new[] array of right - left + 1 entries. Each refused
 * input goes to fatal_error on errFile. The shorter overloads forward to the main one, with no
 * minimum right point or with a clamped one.
 */
#include "pv/PoissonPoints.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "report/ReportHelpers.h"

namespace {

constexpr double kRightBoundFactor = 1.5054225;
constexpr double kExponentSlope = -0.31426968;
constexpr double kExponentOffset = 0.3333333333;
constexpr double kSqrtTwoPi = 2.5066283;
constexpr double kLeftBoundFactor = 1.05;
constexpr double kLeftPointThreshold = 25;
constexpr double kRecursionThreshold = 400;
constexpr unsigned kRightPointLimit = 600;
constexpr double kStartWeightNumerator = 1.7976931348623157e308;
constexpr double kStartWeightScale = 1e10;
constexpr double kUnderflowThreshold = 2.2250738585072014e-298;

// Keeps `j <= right` loops finite and right - left + 1 countable.
constexpr unsigned kLargestRight = UINT_MAX - 1;

constexpr const char* kNotPositive = "\nfinder: poisson paramer less than or equal to 0\n";
constexpr const char* kOutOfMemory = "\npois_pts: out of memory\n";
constexpr const char* kPossibleUnderflow = "\npois_pts: possible underflow\n";
constexpr const char* kNegativeEpsilon = "\npois_pts: error bound less than 0 or not a number\n";
constexpr const char* kRightTooLarge = "\npois_pts: right truncation point too large\n";

// The bound searches stop at the first k whose term is not above half the
// error bound; a term that is not a number also stops them.
double rightPoint(double lambda, double epsilon) {
  // k starts at 3 and rises until the bound term is at most epsilon/2. With epsilon 0 the loop
  // stops once the exponential underflows to 0.
  const double a = (1 + 1 / lambda) * kRightBoundFactor;
  const double sqrtLambda = std::sqrt(lambda);
  const double halfEpsilon = epsilon / 2;
  double k = 3;
  for (;; k += 1) {
    const double d = 1 / (1 - std::exp(kExponentSlope * k * sqrtLambda - kExponentOffset));
    const double term = a * d * std::exp(-(k * k) / 2) / (k * kSqrtTwoPi);
    if (!(term > halfEpsilon)) break;
  }
  return std::trunc(lambda + k * std::sqrt(2 * lambda) + 1.5) + 1;
}

unsigned leftPoint(double lambda, double epsilon) {
  // Below lambda 25 no left truncation is made, and the weights start at 0.
  if (lambda < kLeftPointThreshold) return 0;
  const double halfEpsilon = epsilon / 2;
  double k = 1;
  for (;; k += 1) {
    const double term = kLeftBoundFactor * std::exp(-(k * k) / 2) / (k * kSqrtTwoPi);
    if (!(term > halfEpsilon)) break;
  }
  const double left = std::trunc(lambda - k * std::sqrt(lambda) - 1.5);
  // A negative value is clamped to 0 before the cast, since converting a negative double to
  // unsigned is undefined.
  return left < 0 ? 0 : static_cast<unsigned>(left);
}

// Sum of w[0..last], always adding the smaller end weight first.
double sumFromEndsInwards(const double* w, unsigned last) {
  unsigned low = 0;
  unsigned high = last;
  double total = 0;
  // The weights rise to the mode and fall after it, so always taking the smaller end adds them
  // roughly from small to large, which limits rounding loss. A last of 0 returns w[0].
  while (low < high) {
    if (w[low] <= w[high]) {
      total += w[low++];
    } else {
      total += w[high--];
    }
  }
  return total + w[low];
}

}  // namespace

void pois_pts(bool cumulative, double lambda, double epsilon, unsigned& left, unsigned& right,
              double*& weights, unsigned minRight, FILE* errFile) {
  // The !(x > 0) form refuses NaN as well.
  if (!(lambda > 0)) fatal_error(errFile, kNotPositive);
  if (!(epsilon >= 0)) fatal_error(errFile, kNegativeEpsilon);

  const double rightBound = rightPoint(lambda, epsilon);
  // The check comes before the cast to unsigned, which would be undefined out of range; a NaN
  // bound fails it too.
  if (!(rightBound <= kLargestRight)) fatal_error(errFile, kRightTooLarge);
  unsigned r = static_cast<unsigned>(rightBound);
  // kNoMinRight and 0 both mean no minimum. Otherwise a minimum at or past r raises r to minRight
  // + 1; for example, r 40 with minRight 50 gives r 51.
  if (minRight != kNoMinRight && minRight != 0 && r <= minRight) {
    if (minRight >= kLargestRight) fatal_error(errFile, kRightTooLarge);
    r = minRight + 1;
  }
  const unsigned l = leftPoint(lambda, epsilon);
  const bool smallLambda = lambda < kRecursionThreshold;
  // Refused before anything is allocated, so that ending the run leaves nothing behind.
  if (smallLambda && r > kRightPointLimit) fatal_error(errFile, kPossibleUnderflow);

  // l is below lambda and r above it, so r - l + 1 is positive, and the mode lies between them.
  const std::size_t size = static_cast<std::size_t>(r) - l + 1;
  double* w = new (std::nothrow) double[size];
  if (w == nullptr) fatal_error(errFile, kOutOfMemory);

  const unsigned mode = static_cast<unsigned>(lambda);
  // The start value is divided by kStartWeightScale times r - l, so the sum of all r - l + 1
  // weights, none larger than the mode's, stays inside the double range.
  w[mode - l] = kStartWeightNumerator / (kStartWeightScale * static_cast<double>(r - l));

  // Downward from the mode: w(j-1) = w(j) * j / lambda.
  for (unsigned j = mode; j > l; --j) {
    w[j - 1 - l] = (static_cast<double>(j) / lambda) * w[j - l];
  }
  if (!smallLambda) {
    for (unsigned j = mode + 1; j <= r; ++j) {
      w[j - l] = (lambda / static_cast<double>(j)) * w[j - 1 - l];
    }
  } else {
    for (unsigned j = mode + 1; j <= r; ++j) {
      w[j - l] = (lambda / static_cast<double>(j)) * w[j - 1 - l];
      // For small lambda the upward run stops at the first weight below the threshold, and r
      // shrinks to that index, so later entries are left out of the sum and the normalisation.
      if (w[j - l] < kUnderflowThreshold) {
        r = j;
        break;
      }
    }
  }

  const unsigned last = r - l;
  // The plain sum is taken before any tail sums, because it is the divisor in both modes.
  const double total = sumFromEndsInwards(w, last);
  if (cumulative) {
    // The test i-- > 0 counts down from last - 1 to 0 without wrapping the unsigned index; each
    // weight becomes itself plus all the weights to its right.
    for (unsigned i = last; i-- > 0;) w[i] += w[i + 1];
  }
  // Example: 1, 2, 1 becomes 0.25, 0.5, 0.25, or 1, 0.75, 0.25 when cumulative, where w[0] is
  // always 1.
  for (unsigned i = 0; i <= last; ++i) w[i] /= total;

  left = l;
  right = r;
  // right may be below the first bound after an underflow stop, while the array keeps its
  // allocated size.
  weights = w;
}

void pois_pts(bool cumulative, double lambda, double epsilon, unsigned& left, unsigned& right,
              double*& weights, FILE* errFile) {
  pois_pts(cumulative, lambda, epsilon, left, right, weights, kNoMinRight, errFile);
}

void pois_pts(double lambda, double epsilon, unsigned& left, unsigned& right, double*& weights,
              FILE* errFile) {
  pois_pts(false, lambda, epsilon, left, right, weights, kNoMinRight, errFile);
}

void pois_pts(double lambda, double epsilon, unsigned& left, unsigned& right, double*& weights,
              unsigned long minRight, FILE* errFile) {
  // A limit beyond 32 bits cannot be met; kLargestRight makes it fail as too large.
  unsigned limit = kNoMinRight;
  // Both all-ones values, of unsigned long and of unsigned, mean no minimum.
  if (minRight != ULONG_MAX && minRight != UINT_MAX) {
    limit = minRight > kLargestRight ? kLargestRight : static_cast<unsigned>(minRight);
  }
  pois_pts(false, lambda, epsilon, left, right, weights, limit, errFile);
}
