// Loading the state-space file (".arm") into the per-row arrays of the flat
// state level. The token-level record reader is ArmFileReader.h; the re-read
// into the other orientation is OrientationSwitch.cpp.
#include "statespace/ArmFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

#include "statespace/FlatStateLevel.h"
#include "statespace/LoadFailure.h"
#include "statespace/RowAppender.h"
#include "statespace/StorageFootprint.h"

namespace {

// The smallest row record ("k 0") takes three bytes, so a regular file of
// `bytes` bytes cannot hold more rows than this.
int rowsThatFit(long long bytes, int states) {
  if (bytes < 0) return states;
  return static_cast<int>(std::min<long long>(states, bytes / 3 + 1));
}

}  // namespace

int FlatStateLevel::openMatrix(ArmFileReader& arm) {
  const std::string path = base_name + ".arm";
  errno = 0;
  if (!arm.open(path.c_str())) {
    failLoad(LoadFailure::ArmNotOpened, path, openFailureLine(path, errno));
  }
  int initial = 0;
  int n = 0;
  arm.readHeader(initial, n);
  start_state = static_cast<int>(static_cast<unsigned>(initial) - 1u);
  state_count = n;
  if (n == 1) failLoad(LoadFailure::OneState);
  if (n < 1) arm.fail(arm_rules::kEnoughStates);

  // A count that the file cannot hold is found out when its rows run out;
  // until then only as many lines are allocated as could be there.
  const int line_capacity = rowsThatFit(arm.fileSize(), n);
  require_plausible_allocation(static_cast<double>(line_capacity) * storage_footprint::kBytesPerLine);
  line_storage.allocateLines(line_capacity);
  major_size = std::make_unique_for_overwrite<int[]>(line_capacity);
  orientation = ROW_ORIENTED;
  block_access = false;
  return line_capacity;
}

std::size_t FlatStateLevel::rowScratchRoom(long long bytes) {
  // Room for one chunk from the start (or for what the file can hold, an
  // entry taking at least four bytes), so that filling it never moves it.
  return bytes < 0 ? LineStorage::kChunkEntries
                   : std::min<std::size_t>(LineStorage::kChunkEntries,
                                           static_cast<std::size_t>(bytes / 4 + 1));
}

void FlatStateLevel::readRows(ArmFileReader& arm, RowAppender& rows, int line_capacity) {
  const int n = state_count;
  for (int i = rows.nextRow(); i < n; ++i) {
    if (i == line_capacity) arm.fail(arm_rules::kAnotherRow);
    arm.readRowNumber(i + 1);
    for (;;) {
      const int column = arm.readColumn(n);
      if (column == 0) break;
      rows.add(column - 1, arm.readRate(column - 1 == i));
    }
    if (!rows.endRow()) failLoad(LoadFailure::ArmCorrupt);
  }
}

void FlatStateLevel::loadMatrix(const std::function<void()>& header_read) {
  ArmFileReader arm;
  const int line_capacity = openMatrix(arm);
  if (line_capacity == state_count) header_read();
  // Rows are parsed into the scratch area and moved out in groups of whole
  // lines (RowAppender.h).
  RowAppender rows(line_storage, rates, major_size.get(), rowScratchRoom(arm.fileSize()));
  readRows(arm, rows, line_capacity);
  rows.finish();
}
