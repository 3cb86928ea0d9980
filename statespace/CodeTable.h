// The distinct values of a column of numbers, each given a small code in the
// order of first appearance, for storage that keeps a code per element
// instead of the value. Values are told apart by their bit pattern, so -0.0
// and 0.0, and NaNs of different payloads, are different values and come
// back exactly as they went in.
//
// At most kMaxCodes values get a code; past that the column has to be kept
// as the values themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

template <class Value>
class CodeTable {
  static_assert(std::is_trivially_copyable_v<Value> && sizeof(Value) % sizeof(std::uint64_t) == 0,
                "values are compared and hashed as whole 64-bit words");

 public:
  // Codes fit 16 bits.
  static constexpr std::size_t kMaxCodes = std::size_t{1} << 16;

  // The code of `value`, giving it the next code when it is new; -1 when it
  // is new and every code is taken.
  int codeOf(const Value& value) {
    if (slots_.empty()) rehash(kFirstSlots);
    std::size_t at = slotOf(value);
    for (;; at = (at + 1) & (slots_.size() - 1)) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) break;
      if (sameBits(values_[slot - 1], value)) return static_cast<int>(slot - 1);
    }
    if (values_.size() == kMaxCodes) return -1;
    values_.push_back(value);
    slots_[at] = static_cast<std::uint32_t>(values_.size());
    // At most half full, so that a probe ends soon.
    if (values_.size() * 2 > slots_.size()) rehash(slots_.size() * 2);
    return static_cast<int>(values_.size() - 1);
  }

  // The code of `value`, or -1 when it has none.
  int find(const Value& value) const {
    if (slots_.empty()) return -1;
    for (std::size_t at = slotOf(value);; at = (at + 1) & (slots_.size() - 1)) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) return -1;
      if (sameBits(values_[slot - 1], value)) return static_cast<int>(slot - 1);
    }
  }

  // Value of code k is values()[k].
  const std::vector<Value>& values() const { return values_; }
  Value* data() { return values_.data(); }
  std::size_t size() const { return values_.size(); }

  // Drops the lookup, keeping the values: what stays once no new value can
  // come.
  void releaseLookup() {
    slots_.clear();
    slots_.shrink_to_fit();
    values_.shrink_to_fit();
  }

  // Empties the table for a new column, keeping its memory.
  void reset() {
    values_.clear();
    rehash(kFirstSlots);
  }

  // Drops everything.
  void clear() {
    releaseLookup();
    values_.clear();
    values_.shrink_to_fit();
  }

  static bool sameBits(const Value& a, const Value& b) {
    return std::memcmp(&a, &b, sizeof(Value)) == 0;
  }

 private:
  static constexpr std::size_t kFirstSlots = 64;

  // Multiplicative hashing, the slot taken from the top bits of the
  // product, which depend on every bit of the key: the bit patterns of small
  // integers differ only in their high bits, those of decimal fractions
  // mostly in their low ones.
  std::size_t slotOf(const Value& value) const {
    std::uint64_t words[sizeof(Value) / sizeof(std::uint64_t)];
    std::memcpy(words, &value, sizeof(Value));
    std::uint64_t key = 0;
    for (std::uint64_t w : words) key = ((key << 29) | (key >> 35)) ^ w;
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  void rehash(std::size_t slot_count) {
    slots_.assign(slot_count, 0);
    shift_ = 64;
    for (std::size_t size = slot_count; size > 1; size >>= 1) --shift_;
    for (std::size_t k = 0; k < values_.size(); ++k) {
      std::size_t at = slotOf(values_[k]);
      while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = static_cast<std::uint32_t>(k + 1);
    }
  }

  std::vector<Value> values_;        // by code
  std::vector<std::uint32_t> slots_;  // code + 1 of the value hashed there, 0 for none
  int shift_ = 64;                    // 64 - log2 of the slot count
};
