// The distribution of a PV as its distinct values, each with the sum of its
// states' probabilities taken in state order. Built in one pass over the
// states, whatever their number of distinct values, so that the result
// depends on no sort and on no thread count.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

  // The next `count` states in state order: state i's value is
  // valueOf(i) and its probability probabilities[i]. `each(value,
  // probability)` is called for every state first, in order, for sums that
  // the caller takes in the same pass. A group's sum starts from -0.0, which
  // adds its first probability exactly, so every sum is that probability
  // plus the later ones, one at a time.
  template <class ValueOf, class EachState>
  void add(std::size_t count, ValueOf&& valueOf, const double* probabilities,
           EachState&& each) {
    // The sum of the current run of equal values stays in a register and
    // goes back to its group when the run ends: the same additions in the
    // same order, without a store and load between them.
    assert(!sorted_);
    double last = last_value_;
    std::uint32_t group = last_group_;
    double sum = last == last ? groups_[group].probability : 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      const double value = valueOf(i);
      const double probability = probabilities[i];
      each(value, probability);
      if (value == last) {
        sum += probability;
        continue;
      }
      if (last == last) groups_[group].probability = sum;
      last = value;
      if (value != value) {
        addNaN(value, probability);
        continue;
      }
      // Most values are found at their first slot; only a collision or a
      // new value takes the call.
      const std::uint32_t entry = slots_[slotOf(value)];
      group = entry != 0 && groups_[entry - 1].value == value ? entry - 1 : groupOf(value);
      sum = groups_[group].probability + probability;
    }
    if (last == last) groups_[group].probability = sum;
    last_value_ = last;
    last_group_ = group;
  }
  void add(const double* values, const double* probabilities, std::size_t count) {
    add(count, [values](std::size_t i) { return values[i]; }, probabilities, [](double, double) {});
  }
  void add(double value, double probability) { add(&value, &probability, 1); }

  // The groups by ascending value; a zero value is +0. It ends the
  // filling: the groups are sorted in place, so only reset() may follow.
  const std::vector<ValueProbability>& sorted();

  // Number of groups so far.
  std::size_t size() const { return groups_.size(); }

 private:
  // The group of a value that is not NaN, made when it is new.
  std::uint32_t groupOf(double value);
  void addNaN(double value, double probability);
  std::uint32_t newGroup(double value);
  void grow();
  // Fibonacci hashing: the top bits of the product spread the keys that
  // rewards have (small integers, a few decimals) over the whole table. 0
  // and -0 are one value and meet in one slot.
  std::size_t slotOf(double value) const {
    std::uint64_t bits = 0;
    if (value != 0.0) std::memcpy(&bits, &value, sizeof bits);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> shift_);
  }

  std::vector<ValueProbability> groups_;  // in order of first appearance
  std::vector<std::uint32_t> slots_;      // group index + 1; 0: empty
  std::size_t mask_ = 0;
  int shift_ = 0;
  double last_value_ = 0;        // NaN: no current group
  std::uint32_t last_group_ = 0;  // the group of last_value_
  bool sorted_ = false;           // add() no longer allowed
};
