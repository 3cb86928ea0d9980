// Loading the state-space file (".arm") into the per-row arrays of the flat
// state level. The token-level record reader is ArmFileReader.h; the re-read
// into the other orientation is OrientationSwitch.cpp.
#include "statespace/ArmFileReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "statespace/FlatStateLevel.h"
#include "statespace/LoadFailure.h"
#include "statespace/StorageFootprint.h"

namespace {

// The smallest row record ("k 0") takes three bytes, so a regular file of
// `bytes` bytes cannot hold more rows than this.
int rowsThatFit(long long bytes, int states) {
  if (bytes < 0) return states;
  return static_cast<int>(std::min<long long>(states, bytes / 3 + 1));
}

}  // namespace

void FlatStateLevel::loadMatrix(const std::function<void()>& header_read) {
  const std::string path = base_name + ".arm";
  ArmFileReader arm;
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
  if (line_capacity == n) header_read();
  require_plausible_allocation(static_cast<double>(line_capacity) * storage_footprint::kBytesPerLine);
  rates.allocateLines(line_capacity);
  minor_index = std::make_unique_for_overwrite<int*[]>(line_capacity);
  major_size = std::make_unique_for_overwrite<int[]>(line_capacity);

  // Rows are parsed into the scratch area and moved out in groups of whole
  // lines, each group into a chunk of exactly its size, where the rates get
  // their codes (or, past 65,536 distinct rates, stay doubles).
  std::vector<double> scratch_rates;
  std::vector<int> scratch_minor;
  // Room for one chunk from the start (or for what the file can hold, an
  // entry taking at least four bytes), so that filling it never moves it.
  const long long bytes = arm.fileSize();
  const std::size_t room = bytes < 0 ? LineStorage::kChunkEntries
                                     : std::min<std::size_t>(LineStorage::kChunkEntries,
                                                             static_cast<std::size_t>(bytes / 4 + 1));
  scratch_rates.reserve(room);
  scratch_minor.reserve(room);
  int pending_first = 0;  // first line still in the scratch area
  auto flush = [&](int first, int stop, std::size_t offset) {
    line_storage.appendLines(first, stop - first, major_size.get() + first,
                             scratch_rates.data() + offset, scratch_minor.data() + offset,
                             minor_index.get(), rates);
  };

  for (int i = 0; i < n; ++i) {
    if (i == line_capacity) arm.fail(arm_rules::kAnotherRow);
    arm.readRowNumber(i + 1);
    const std::size_t line_start = scratch_rates.size();
    for (;;) {
      const int column = arm.readColumn(n);
      if (column == 0) break;
      scratch_minor.push_back(column - 1);
      scratch_rates.push_back(arm.readRate(column - 1 == i));
    }
    const std::size_t line_size = scratch_rates.size() - line_start;
    if (line_size > static_cast<std::size_t>(INT_MAX)) failLoad(LoadFailure::ArmCorrupt);
    major_size[i] = static_cast<int>(line_size);

    if (line_size >= LineStorage::kChunkEntries && pending_first < i) {
      // A large line gets a chunk of its own.
      flush(pending_first, i, 0);
      flush(i, i + 1, line_start);
    } else if (scratch_rates.size() >= LineStorage::kChunkEntries) {
      flush(pending_first, i + 1, 0);
    } else {
      continue;
    }
    pending_first = i + 1;
    scratch_rates.clear();
    scratch_minor.clear();
  }
  if (pending_first < n) flush(pending_first, n, 0);

  orientation = ROW_ORIENTED;
  block_access = false;
}
