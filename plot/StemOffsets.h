// Sideways offsets for the stems of overlaid probability plots: where two
// or more series have a stem in the same column, each gets its own place
// beside the column, in series order, so that no stem hides another.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

class StemOffsets {
 public:
  // columns[i]: the columns (in any unit, any order, repeats allowed) of
  // the stems of series i; `gap` the distance between neighbouring stems
  // that share a column, in the same unit.
  StemOffsets(const std::vector<std::vector<long long>>& columns, long long gap);

  // How far the stem of `series` in `column` moves: 0 when no other series
  // has a stem there, else its place among the sharing series, centred on
  // the column.
  long long operator()(std::size_t series, long long column) const;

 private:
  std::unordered_map<long long, std::vector<std::size_t>> shared_;  // column -> series there
  long long gap_;
};
