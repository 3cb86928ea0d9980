/*
 * Rows added and closed by endRow wait in the scratch vectors and move into the line storage as
 * groups of whole lines; finish must follow the last endRow so that rows still held reach the
 * storage.
 */
#include "statespace/RowAppender.h"

#include <climits>

RowAppender::RowAppender(LineStorage& storage_, LineRates& rates_, int* major_size_,
                         std::size_t room)
    : storage(storage_), rates(rates_), major_size(major_size_) {
  scratch_rates.reserve(room);
  scratch_minor.reserve(room);
}

void RowAppender::flush(int first, int stop, std::size_t offset) {
  storage.appendLines(first, stop - first, major_size + first, scratch_rates.data() + offset,
                      scratch_minor.data() + offset, rates);
}

bool RowAppender::endRow() {
  const int i = next_row;
  const std::size_t line_size = scratch_rates.size() - line_start;
  if (line_size > static_cast<std::size_t>(INT_MAX)) return false;
  major_size[i] = static_cast<int>(line_size);
  ++next_row;
  // Example: rows 0..2 pending and row 3 reaching kChunkEntries go out as rows 0..2 from offset 0,
  // then row 3 alone from line_start; a large row with nothing pending takes the next branch
  // alone.
  if (line_size >= LineStorage::kChunkEntries && pending_first < i) {
    // A large line gets a chunk of its own.
    flush(pending_first, i, 0);
    flush(i, i + 1, line_start);
  } else if (scratch_rates.size() >= LineStorage::kChunkEntries) {
    flush(pending_first, i + 1, 0);
  } else {
    // Below a chunk: the row stays, and the next row starts after it.
    line_start = scratch_rates.size();
    return true;
  }
  pending_first = i + 1;
  scratch_rates.clear();
  scratch_minor.clear();
  line_start = 0;
  return true;
}

void RowAppender::finish() {
  if (pending_first < next_row) flush(pending_first, next_row, 0);
  pending_first = next_row;
  scratch_rates.clear();
  scratch_minor.clear();
  line_start = 0;
}
