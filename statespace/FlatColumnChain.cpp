// A flat state level built from a chain in memory rather than from files:
// the solvers' own per-line storage, column oriented from the start, its
// rates coded as a loaded chain's are.
#include <cstddef>

#include "statespace/FlatStateLevel.h"

FlatStateLevel::FlatStateLevel(int states, int initial, const std::vector<std::int64_t>& offsets,
                               const std::vector<int>& rows, const std::vector<double>& rates_in) {
  state_count = states;
  start_state = initial;
  orientation = COLUMN_ORIENTED;
  const auto n = static_cast<std::size_t>(states);
  line_storage.allocateLines(states);
  major_size = std::make_unique<int[]>(n);
  for (std::size_t j = 0; j < n; ++j) {
    major_size[j] = static_cast<int>(offsets[j + 1] - offsets[j]);
  }
  // The columns' entries lie back to back, so they go into the storage in
  // groups of whole columns of about a chunk each, as the rows of a file do.
  int first = 0;
  while (first < states) {
    int stop = first;
    std::size_t entries = 0;
    do {
      entries += static_cast<std::size_t>(major_size[static_cast<std::size_t>(stop)]);
      ++stop;
    } while (stop < states && entries < LineStorage::kChunkEntries);
    const auto from = static_cast<std::size_t>(offsets[static_cast<std::size_t>(first)]);
    line_storage.appendLines(first, stop - first, major_size.get() + first, rates_in.data() + from,
                             rows.data() + from, rates);
    first = stop;
  }
}
