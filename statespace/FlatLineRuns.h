// The flat state level's per-line storage seen as a few runs of consecutive
// lines whose entries lie back to back, so that a sweep can walk the lines
// with two moving positions and the line sizes alone, in registers, instead
// of asking for every line through the traversal classes. The runs describe
// the storage as it was when they were taken: a switch of orientation or
// the block build makes them stale.
//
// The rates are handed to the visitor as CodedRates or DoubleRates
// (RateForm.h), whichever form the chain is kept in: a visitor written as a
// generic lambda is instantiated for both, and each walk is straight-line
// code for its form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "statespace/RateForm.h"

// Lines first_line .. end_line-1; the entries of line first_line start at
// `minor_index` and at `rates` (double form) or `rate_codes` (coded form),
// and each following line starts where the one before it ends.
struct FlatLineRun {
  int first_line;
  int end_line;
  const double* rates;
  const std::uint16_t* rate_codes;
  const int* minor_index;
};

// Where a walk starts: line `line`, which lies in run `run`, begins
// `offset` entries after the start of that run.
struct FlatLinePosition {
  std::size_t run;
  int line;
  std::size_t offset;
};

struct FlatLineRuns {
  int line_count = 0;
  const int* sizes = nullptr;       // entries of each line
  std::vector<FlatLineRun> runs;    // ascending, together covering every line
  std::int64_t entry_count = 0;     // all lines together
  RateForm form = RateForm::Doubles;
  const double* rate_table = nullptr;  // the distinct rates, coded form

  // The start of line `line` (0 .. line_count; line_count gives the end).
  FlatLinePosition positionOf(int line) const;

  // Calls visit(i, rates, minor_index, size) for lines first .. stop-1 in
  // ascending order, starting from `from`, which must be the position of
  // `first`; rates[k] is the rate of entry k of line i.
  template <class Visit>
  void walk(const FlatLinePosition& from, int stop, Visit&& visit) const {
    if (form == RateForm::Coded) {
      walkAs<CodedRates>(from, stop, visit);
    } else {
      walkAs<DoubleRates>(from, stop, visit);
    }
  }

  // The same for a known form.
  template <class Rates, class Visit>
  void walkAs(const FlatLinePosition& from, int stop, Visit&& visit) const {
    std::size_t r = from.run;
    int i = from.line;
    if (r == runs.size()) return;
    Rates rates = ratesOf<Rates>(runs[r]) + static_cast<std::ptrdiff_t>(from.offset);
    const int* minor = runs[r].minor_index + from.offset;
    const int* const size = sizes;
    while (i < stop) {
      const int run_stop = runs[r].end_line < stop ? runs[r].end_line : stop;
      for (; i < run_stop; ++i) {
        const int k = size[i];
        visit(i, rates, minor, k);
        rates = rates + k;
        minor += k;
      }
      if (++r == runs.size()) break;
      rates = ratesOf<Rates>(runs[r]);
      minor = runs[r].minor_index;
    }
  }

  template <class Rates>
  Rates ratesOf(const FlatLineRun& run) const {
    if constexpr (std::is_same_v<Rates, CodedRates>) {
      return CodedRates{run.rate_codes, rate_table};
    } else {
      return DoubleRates{run.rates};
    }
  }
};
