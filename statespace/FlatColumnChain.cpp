// A flat state level built from a chain in memory rather than from files:
// the solvers' own per-line storage, column oriented from the start.
#include <cstring>

#include "statespace/FlatStateLevel.h"

FlatStateLevel::FlatStateLevel(int states, int initial, const std::vector<std::int64_t>& offsets,
                               const std::vector<int>& rows, const std::vector<double>& rates_in) {
  state_count = states;
  start_state = initial;
  orientation = COLUMN_ORIENTED;
  const auto n = static_cast<std::size_t>(states);
  rates = std::make_unique<double*[]>(n);
  minor_index = std::make_unique<int*[]>(n);
  major_size = std::make_unique<int[]>(n);
  for (std::size_t j = 0; j < n; ++j) {
    major_size[j] = static_cast<int>(offsets[j + 1] - offsets[j]);
  }
  line_storage.layout(states, major_size.get(), rates.get(), minor_index.get());
  for (std::size_t j = 0; j < n; ++j) {
    const auto from = static_cast<std::size_t>(offsets[j]);
    const auto count = static_cast<std::size_t>(major_size[j]);
    if (count == 0) continue;
    std::memcpy(rates[j], rates_in.data() + from, count * sizeof(double));
    std::memcpy(minor_index[j], rows.data() + from, count * sizeof(int));
  }
}
