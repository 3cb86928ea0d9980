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
  // Each chunk of the storage is a run: its lines lie back to back.
  for (std::size_t c = 0; c < line_storage.chunkCount(); ++c) {
    const LineStorage::ChunkLines chunk = line_storage.chunkLines(c);
    view.runs.push_back(FlatLineRun{chunk.first_line, chunk.end_line,
                                    coded ? nullptr : chunk.rates, coded ? chunk.codes : nullptr,
                                    chunk.minor_index});
  }
  view.entry_count = static_cast<std::int64_t>(line_storage.entryCount());
  return view;
}
