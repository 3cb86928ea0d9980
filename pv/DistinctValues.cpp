#include "pv/DistinctValues.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kFirstSlots = 64;

}  // namespace

void DistinctValues::reset() {
  groups_.clear();
  sorted_ = false;
  if (slots_.empty()) {
    slots_.assign(kFirstSlots, 0);
  } else {
    std::fill(slots_.begin(), slots_.end(), 0);
  }
  mask_ = slots_.size() - 1;
  shift_ = 64 - __builtin_ctzll(slots_.size());
  // NaN equals nothing: no current group.
  last_value_ = std::numeric_limits<double>::quiet_NaN();
  last_group_ = 0;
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

void DistinctValues::addNaN(double value, double probability) {
  groups_[newGroup(value)].probability += probability;
}

std::uint32_t DistinctValues::groupOf(double value) {
  std::size_t slot = slotOf(value);
  for (;;) {
    const std::uint32_t entry = slots_[slot];
    if (entry == 0) break;
    if (groups_[entry - 1].value == value) return entry - 1;
    slot = (slot + 1) & mask_;
  }
  const std::uint32_t group = newGroup(value);
  slots_[slot] = group + 1;
  // At most half full keeps the probe sequences short.
  if (2 * groups_.size() > slots_.size()) grow();
  return group;
}

const std::vector<ValueProbability>& DistinctValues::sorted() {
  sorted_ = true;
  // The NaN groups (rarely any) go to the end in their order, the others
  // move up in theirs.
  std::vector<ValueProbability> nans;
  std::size_t kept = 0;
  for (const ValueProbability& g : groups_) {
    if (g.value == g.value) {
      groups_[kept++] = g;
    } else {
      nans.push_back(g);
    }
  }
  std::copy(nans.begin(), nans.end(), groups_.begin() + static_cast<std::ptrdiff_t>(kept));
  // The values are distinct, so any sort gives this one order.
  std::sort(groups_.begin(), groups_.begin() + static_cast<std::ptrdiff_t>(kept),
            [](const ValueProbability& a, const ValueProbability& b) { return a.value < b.value; });
  return groups_;
}
