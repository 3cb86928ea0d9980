// The update of one state, shared by every method's sweep: the new value from
// the off-diagonal sum, and the two measures the driver reads after the sweep
// (the largest change of a component and the non-finite watch). The operation
// order of the formula decides the printed digits, so it exists only here.
#pragma once

#include <cmath>

class RelaxationStep {
 public:
  RelaxationStep() = default;
  RelaxationStep(double weight, double one_minus_weight)
      : weight_(weight), one_minus_weight_(one_minus_weight) {}

  // The new value of a state whose old value is `old`, whose off-diagonal
  // products sum to `sum` and whose inverted diagonal entry is `inverse_diagonal`.
  double relax(double old, double sum, double inverse_diagonal) {
    const double value = (-weight_ * sum) * inverse_diagonal + one_minus_weight_ * old;
    guard_ += value - value;  // NaN once any value is not finite; no branch in the sweep
    const double change = std::fabs(value - old);
    if (change > largest_change_) largest_change_ = change;
    return value;
  }

  // Takes in the measures of another part of the same sweep. The largest
  // change does not depend on the order of the parts, and the guard is 0
  // or NaN whatever the order.
  void merge(const RelaxationStep& other) {
    if (other.largest_change_ > largest_change_) largest_change_ = other.largest_change_;
    guard_ += other.guard_;
  }

  double largestChange() const { return largest_change_; }
  // Whether some value of the sweep was not finite.
  bool nonFinite() const { return !(guard_ == 0); }

 private:
  double weight_ = 1.0;
  double one_minus_weight_ = 0.0;
  double largest_change_ = 0.0;
  double guard_ = 0.0;
};
