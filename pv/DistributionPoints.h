// The points of a PV's distribution, built from its values sorted in
// ascending order, each with its state probability. One point per run of
// equal values (exact equality); the run of value 0 is the only one treated
// apart. Every builder fills at most n entries of xs and ys and returns the
// number of points; an x that compares equal to 0 is always written as +0.
#pragma once

#include <vector>

#include "pv/DistinctValues.h"

// A reward of -0.0 belongs to the zero run, and an x of -0.0 prints as "0"
// whoever built the points.
inline double unsignedZero(double x) { return x == 0.0 ? 0.0 : x; }

// (x, P(X <= x)).
int cumulativePoints(int n, const double* probabilities, const double* values, double* xs,
                     double* ys);

// (x, P(X > x)); the probability above 0 is that of all positive values, and
// the running sum continues from its complement.
int complementaryPoints(int n, const double* probabilities, const double* values, double* xs,
                        double* ys);

// (x, P(X = x)); a zero run followed by larger values gets the complement of
// the probability of all non-zero values.
int probabilityPoints(int n, const double* probabilities, const double* values, double* xs,
                      double* ys);

// The same three builders over (value, probability) pairs in ascending
// value order, appending the points to xs and ys; the same points, bit for
// bit, as the forms above give for the same entries. The evaluation hands
// them a PV's distinct values (DistinctValues), one entry per point.
void cumulativePoints(int n, const ValueProbability* sorted, std::vector<double>& xs,
                      std::vector<double>& ys);
void complementaryPoints(int n, const ValueProbability* sorted, std::vector<double>& xs,
                         std::vector<double>& ys);
void probabilityPoints(int n, const ValueProbability* sorted, std::vector<double>& xs,
                       std::vector<double>& ys);
