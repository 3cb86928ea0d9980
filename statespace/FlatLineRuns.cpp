// Finding the runs of back-to-back lines in the flat state level's per-line
// storage.
#include "statespace/FlatLineRuns.h"

#include "statespace/BlockAccessFailure.h"
#include "statespace/FlatStateLevel.h"

FlatLinePosition FlatLineRuns::positionOf(int line) const {
  std::size_t r = 0;
  while (r < runs.size() && runs[r].end_line <= line) ++r;
  if (r == runs.size()) return FlatLinePosition{r, line, 0};
  std::size_t offset = 0;
  for (int i = runs[r].first_line; i < line; ++i) offset += static_cast<std::size_t>(sizes[i]);
  return FlatLinePosition{r, line, offset};
}

FlatLineRuns FlatStateLevel::lineRuns() const {
  // Once the block storage has replaced the per-line arrays there are no
  // lines to describe.
  if (block_access) fail_line_access();
  FlatLineRuns view;
  view.line_count = state_count;
  view.sizes = major_size.get();
  view.form = rates.form();
  const bool coded = rates.coded();
  if (coded) view.rate_table = rates.table().values().data();
  const int* next_minor = nullptr;
  const double* next_values = nullptr;
  const std::uint16_t* next_codes = nullptr;
  for (int i = 0; i < state_count; ++i) {
    const double* values = coded ? nullptr : rates.values()[i];
    const std::uint16_t* codes = coded ? rates.codes()[i] : nullptr;
    // A line continues the run when its arrays start where the previous
    // line's end; the storage keeps lines of one chunk so.
    if (view.runs.empty() || minor_index[i] != next_minor || values != next_values ||
        codes != next_codes) {
      if (!view.runs.empty()) view.runs.back().end_line = i;
      view.runs.push_back(FlatLineRun{i, state_count, values, codes, minor_index[i]});
    }
    const int size = major_size[i];
    next_minor = minor_index[i] + size;
    next_values = values == nullptr ? nullptr : values + size;
    next_codes = codes == nullptr ? nullptr : codes + size;
    view.entry_count += size;
  }
  return view;
}
