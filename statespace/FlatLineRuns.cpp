// Finding the runs of back-to-back lines in the flat state level's per-line
// storage.
#include "statespace/FlatLineRuns.h"

#include "statespace/BlockAccessFailure.h"
#include "statespace/FlatStateLevel.h"

FlatLinePosition FlatLineRuns::positionOf(int line) const {
  std::size_t r = 0;
  while (r < runs.size() && runs[r].end_line <= line) ++r;
  if (r == runs.size()) return FlatLinePosition{r, line, nullptr, nullptr};
  const double* rates = runs[r].rates;
  const int* minor = runs[r].minor_index;
  for (int i = runs[r].first_line; i < line; ++i) {
    rates += sizes[i];
    minor += sizes[i];
  }
  return FlatLinePosition{r, line, rates, minor};
}

FlatLineRuns FlatStateLevel::lineRuns() const {
  // Once the block storage has replaced the per-line arrays there are no
  // lines to describe.
  if (block_access) fail_line_access();
  FlatLineRuns view;
  view.line_count = state_count;
  view.sizes = major_size.get();
  const double* next_rates = nullptr;
  const int* next_minor = nullptr;
  for (int i = 0; i < state_count; ++i) {
    // A line continues the run when both of its arrays start where the
    // previous line's end; the storage keeps lines of one chunk so.
    if (view.runs.empty() || rates[i] != next_rates || minor_index[i] != next_minor) {
      if (!view.runs.empty()) view.runs.back().end_line = i;
      view.runs.push_back(FlatLineRun{i, state_count, rates[i], minor_index[i]});
    }
    next_rates = rates[i] + major_size[i];
    next_minor = minor_index[i] + major_size[i];
    view.entry_count += major_size[i];
  }
  return view;
}
