// The distribution of a PV as its distinct values, each with the sum of its
// states' probabilities taken in state order. Built in one pass over the
// states, whatever their number of distinct values, so that the result
// depends on no sort and on no thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One value and the probability that goes with it.
struct ValueProbability {
  double value;
  double probability;
};

// Fed the states in state order (add), it keeps one group per distinct
// value: values that compare equal (0 and -0 among them) share a group, and
// each NaN, equal to nothing, is a group of its own. sorted() then lists the
// groups by ascending value, the NaN groups last in state order. The space
// is kept from one PV to the next (reset).
class DistinctValues {
 public:
  DistinctValues() { reset(); }

  // Forgets every group, keeping the space.
  void reset();

  // The probability of the next state in state order, whose value is
  // `value`. The group's sum starts from -0.0, which adds its first
  // probability exactly, so every sum is that probability plus the later
  // ones, one at a time.
  void add(double value, double probability) {
    // Neighbouring states often share their value.
    if (value == last_value_) {
      groups_[last_group_].probability += probability;
      return;
    }
    addSlow(value, probability);
  }

  // The groups so far by ascending value; a zero value is +0. Valid until
  // the next add or reset.
  const std::vector<ValueProbability>& sorted();

  // Number of groups so far.
  std::size_t size() const { return groups_.size(); }

 private:
  void addSlow(double value, double probability);
  std::uint32_t newGroup(double value);
  void grow();
  std::size_t slotOf(double value) const;

  std::vector<ValueProbability> groups_;  // in order of first appearance
  std::vector<std::uint32_t> slots_;      // group index + 1; 0: empty
  std::size_t mask_ = 0;
  int shift_ = 0;
  double last_value_ = 0;
  std::uint32_t last_group_ = 0;
  std::vector<ValueProbability> sorted_;
};
