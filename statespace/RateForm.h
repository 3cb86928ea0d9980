// The two forms in which the flat state level keeps the rates of its matrix
// entries, and the ways to read them.
//
// Coded: 2 bytes per entry, the code of the rate in the table of the chain's
// distinct rates; used when the chain has at most 65,536 distinct rates,
// which is what generated and real models almost always have. Doubles: the
// rates themselves, 8 bytes per entry, for any other chain. Both give back
// the very bits that were read.
//
// CodedRates and DoubleRates read a run of entries: a hot loop is written
// once as a template over them and instantiated for both forms, so neither
// carries a test of the form per entry. RatePosition is the form-agnostic
// position that the traversal edges keep.
#pragma once

#include <cstddef>
#include <cstdint>

enum class RateForm : unsigned char { Coded, Doubles };

struct CodedRates {
  const std::uint16_t* codes;
  const double* table;
  double operator[](std::ptrdiff_t k) const { return table[codes[k]]; }
  CodedRates operator+(std::ptrdiff_t k) const { return {codes + k, table}; }
};

struct DoubleRates {
  const double* values;
  double operator[](std::ptrdiff_t k) const { return values[k]; }
  DoubleRates operator+(std::ptrdiff_t k) const { return {values + k}; }
};

// The rate of one entry in either form; moves along a line with its entry.
// Only the pointer of the present form is ever set or moved.
class RatePosition {
 public:
  RatePosition() = default;
  static RatePosition ofValues(double* values) {
    RatePosition p;
    p.values_ = values;
    return p;
  }
  static RatePosition ofCodes(const std::uint16_t* codes, double* table) {
    RatePosition p;
    p.codes_ = codes;
    p.table_ = table;
    return p;
  }

  double& operator*() const { return table_ != nullptr ? table_[*codes_] : *values_; }
  RatePosition& operator++() {
    if (table_ != nullptr) {
      ++codes_;
    } else {
      ++values_;
    }
    return *this;
  }
  RatePosition operator+(std::ptrdiff_t k) const {
    RatePosition p = *this;
    if (table_ != nullptr) {
      p.codes_ += k;
    } else {
      p.values_ += k;
    }
    return p;
  }

  bool coded() const { return table_ != nullptr; }
  double* values() const { return values_; }
  const std::uint16_t* codes() const { return codes_; }
  double* table() const { return table_; }

 private:
  double* values_ = nullptr;
  const std::uint16_t* codes_ = nullptr;
  double* table_ = nullptr;  // set in the coded form only
};
