// The rates of the flat state level's major lines: where each line's rates
// start, in the chain's rate form (RateForm.h), and in the coded form the
// table of the chain's distinct rates that the codes index. The rates
// themselves lie in the chunks of LineStorage, which also decides the form
// as the entries arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "statespace/CodeTable.h"
#include "statespace/RateForm.h"

class LineRates {
 public:
  RateForm form() const { return form_; }
  bool coded() const { return form_ == RateForm::Coded; }

  // The chain's distinct rates; the code of a rate indexes it. Empty in the
  // double form.
  CodeTable<double>& table() { return table_; }
  const CodeTable<double>& table() const { return table_; }

  // Room for the starts of `lines` lines, in the present form.
  void allocateLines(int lines) {
    line_count_ = lines;
    values_.reset();
    codes_.reset();
    if (coded()) {
      codes_ = std::make_unique_for_overwrite<std::uint16_t*[]>(static_cast<std::size_t>(lines));
    } else {
      values_ = std::make_unique_for_overwrite<double*[]>(static_cast<std::size_t>(lines));
    }
  }
  // Drops the line starts; the table stays, for storage built from them.
  void releaseLines() {
    values_.reset();
    codes_.reset();
  }
  bool hasLines() const { return values_ != nullptr || codes_ != nullptr; }
  int lineCount() const { return line_count_; }

  // The start of each line, in the double form and in the coded form.
  double** values() { return values_.get(); }
  std::uint16_t** codes() { return codes_.get(); }
  double* const* values() const { return values_.get(); }
  const std::uint16_t* const* codes() const { return codes_.get(); }

  // The first rate of `line`.
  RatePosition at(int line) {
    if (coded()) return RatePosition::ofCodes(codes_[line], table_.data());
    return RatePosition::ofValues(values_[line]);
  }
  // Rate k of `line`.
  double rate(int line, int k) const {
    if (coded()) return table_.values()[codes_[line][k]];
    return values_[line][k];
  }

  // From now on the double form: the caller has moved every rate into
  // doubles and set every line's start in `starts`, which this takes over.
  void becomeDoubles(std::unique_ptr<double*[]> starts) {
    form_ = RateForm::Doubles;
    values_ = std::move(starts);
    codes_.reset();
    table_.clear();
  }

 private:
  RateForm form_ = RateForm::Coded;
  CodeTable<double> table_;
  int line_count_ = 0;
  std::unique_ptr<double*[]> values_;
  std::unique_ptr<std::uint16_t*[]> codes_;
};
