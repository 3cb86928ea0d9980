#include "pv/DistinctValues.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kFirstSlots = 64;

// 0 and -0 are one value and must meet in one slot.
std::uint64_t keyBits(double value) {
  if (value == 0.0) return 0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

void DistinctValues::reset() {
  groups_.clear();
  if (slots_.empty()) {
    slots_.assign(kFirstSlots, 0);
  } else {
    std::fill(slots_.begin(), slots_.end(), 0);
  }
  mask_ = slots_.size() - 1;
  shift_ = 64 - __builtin_ctzll(slots_.size());
  // NaN equals nothing, so the first add goes the long way.
  last_value_ = std::numeric_limits<double>::quiet_NaN();
  last_group_ = 0;
}

std::size_t DistinctValues::slotOf(double value) const {
  // Fibonacci hashing: the top bits of the product spread the keys that
  // rewards have (small integers, a few decimals) over the whole table.
  return static_cast<std::size_t>((keyBits(value) * 0x9E3779B97F4A7C15ULL) >> shift_);
}

std::uint32_t DistinctValues::newGroup(double value) {
  // -0.0 + p is p, to the bit, for every p.
  groups_.push_back({value == 0.0 ? 0.0 : value, -0.0});
  return static_cast<std::uint32_t>(groups_.size() - 1);
}

void DistinctValues::grow() {
  slots_.assign(slots_.size() * 2, 0);
  mask_ = slots_.size() - 1;
  --shift_;
  for (std::uint32_t g = 0; g < groups_.size(); ++g) {
    const double value = groups_[g].value;
    if (value != value) continue;  // NaN groups are never looked up
    std::size_t slot = slotOf(value);
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = g + 1;
  }
}

void DistinctValues::addSlow(double value, double probability) {
  if (value != value) {
    // Each NaN is a group of its own; the last value stays as it was.
    groups_[newGroup(value)].probability += probability;
    return;
  }
  std::size_t slot = slotOf(value);
  std::uint32_t group;
  for (;;) {
    const std::uint32_t entry = slots_[slot];
    if (entry == 0) {
      group = newGroup(value);
      slots_[slot] = group + 1;
      // At most half full keeps the probe sequences short.
      if (2 * groups_.size() > slots_.size()) grow();
      break;
    }
    if (groups_[entry - 1].value == value) {
      group = entry - 1;
      break;
    }
    slot = (slot + 1) & mask_;
  }
  groups_[group].probability += probability;
  last_value_ = value;
  last_group_ = group;
}

const std::vector<ValueProbability>& DistinctValues::sorted() {
  sorted_.clear();
  sorted_.reserve(groups_.size());
  for (const ValueProbability& g : groups_) {
    if (g.value == g.value) sorted_.push_back(g);
  }
  // The values are distinct, so any sort gives this one order.
  std::sort(sorted_.begin(), sorted_.end(),
            [](const ValueProbability& a, const ValueProbability& b) { return a.value < b.value; });
  for (const ValueProbability& g : groups_) {
    if (g.value != g.value) sorted_.push_back(g);
  }
  return sorted_;
}
