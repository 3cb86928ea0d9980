#include "pv/DistributionPoints.h"

#include <vector>

namespace {

// The builders read the sorted data through one of these, so that the two
// layouts share every operation and give the same bits.
struct SeparateArrays {
  const double* probabilities;
  const double* values;
  double p(int i) const { return probabilities[i]; }
  double v(int i) const { return values[i]; }
};

struct Pairs {
  const ValueProbability* pairs;
  double p(int i) const { return pairs[i].probability; }
  double v(int i) const { return pairs[i].value; }
};

struct ArraySink {
  double* xs;
  double* ys;
  int count = 0;
  void operator()(double x, double y) {
    xs[count] = x;
    ys[count] = y;
    ++count;
  }
};

struct VectorSink {
  std::vector<double>& xs;
  std::vector<double>& ys;
  void operator()(double x, double y) {
    xs.push_back(x);
    ys.push_back(y);
  }
};

// Probability of all non-zero values, summed in index order.
template <class Data>
double nonzeroMass(int n, const Data& d) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    if (d.v(i) != 0.0) s += d.p(i);
  }
  return s;
}

// Probability of all positive values, summed in index order. For rewards
// that are never negative it is the non-zero mass, to the last bit.
template <class Data>
double positiveMass(int n, const Data& d) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    if (d.v(i) > 0.0) s += d.p(i);
  }
  return s;
}

template <class Data, class Sink>
void cumulative(int n, const Data& d, Sink& emit) {
  if (n <= 0) return;
  double q = d.p(0);
  for (int i = 1; i < n; ++i) {
    if (d.v(i) != d.v(i - 1)) emit(unsignedZero(d.v(i - 1)), q);
    q += d.p(i);
  }
  emit(unsignedZero(d.v(n - 1)), q);
}

template <class Data, class Sink>
void complementary(int n, const Data& d, Sink& emit) {
  if (n <= 0) return;
  // P(X > 0) is the mass of the positive values only: negative values lie
  // below the zero run and are already in the running sum.
  const double s = positiveMass(n, d);
  double q = d.p(0);
  for (int i = 1; i < n; ++i) {
    if (d.v(i) != d.v(i - 1)) {
      if (d.v(i - 1) != 0.0) {
        emit(d.v(i - 1), 1.0 - q);
      } else {
        emit(0.0, s);
        q = 1.0 - s;
      }
    }
    q += d.p(i);
  }
  emit(unsignedZero(d.v(n - 1)), 1.0 - q);
}

template <class Data, class Sink>
void probability(int n, const Data& d, Sink& emit) {
  if (n <= 0) return;
  const double s = nonzeroMass(n, d);
  double q = d.p(0);
  for (int i = 1; i < n; ++i) {
    if (d.v(i) != d.v(i - 1)) {
      if (d.v(i - 1) != 0.0) {
        emit(d.v(i - 1), q);
      } else {
        emit(0.0, 1.0 - s);
      }
      q = d.p(i);
    } else {
      q += d.p(i);
    }
  }
  emit(unsignedZero(d.v(n - 1)), q);
}

}  // namespace

int cumulativePoints(int n, const double* probabilities, const double* values, double* xs,
                     double* ys) {
  ArraySink sink{xs, ys};
  cumulative(n, SeparateArrays{probabilities, values}, sink);
  return sink.count;
}

int complementaryPoints(int n, const double* probabilities, const double* values, double* xs,
                        double* ys) {
  ArraySink sink{xs, ys};
  complementary(n, SeparateArrays{probabilities, values}, sink);
  return sink.count;
}

int probabilityPoints(int n, const double* probabilities, const double* values, double* xs,
                      double* ys) {
  ArraySink sink{xs, ys};
  probability(n, SeparateArrays{probabilities, values}, sink);
  return sink.count;
}

void cumulativePoints(int n, const ValueProbability* sorted, std::vector<double>& xs,
                      std::vector<double>& ys) {
  VectorSink sink{xs, ys};
  cumulative(n, Pairs{sorted}, sink);
}

void complementaryPoints(int n, const ValueProbability* sorted, std::vector<double>& xs,
                         std::vector<double>& ys) {
  VectorSink sink{xs, ys};
  complementary(n, Pairs{sorted}, sink);
}

void probabilityPoints(int n, const ValueProbability* sorted, std::vector<double>& xs,
                       std::vector<double>& ys) {
  VectorSink sink{xs, ys};
  probability(n, Pairs{sorted}, sink);
}
