// Switching the per-line storage between rows and columns, and the line
// accessors that ask for it.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "report/RunProgress.h"
#include "statespace/ArmFileReader.h"
#include "statespace/BlockAccessFailure.h"
#include "statespace/FlatLineTraversal.h"
#include "statespace/LoadFailure.h"

namespace {

// Checked in every build type: a violated precondition must never go on
// to rebuild the storage.
void require(bool condition, const char* text, int line) {
  if (condition) return;
  std::fprintf(stderr, "Flat:%d: Assertion `%s' failed.\n", line, text);
  std::abort();
}

// Once the block storage has replaced the per-line arrays there are no lines
// left to hand out.
void requireLineStorage(bool block_access) {
  if (block_access) fail_line_access();
}

}  // namespace

void FlatStateLevel::switch_orientation(TOrientation new_orientation) {
  requireLineStorage(block_access);
  require(new_orientation != orientation, "new_orientation != orientation", __LINE__);
  runProgress().enter(RunPhase::Switching);
  const std::string path = base_name + ".arm";
  // The file is read once more, after the counting below.
  struct stat info;
  runProgress().expectBytes(stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size
                                                                                     : 0);
  const int n = state_count;

  // Count the entries of every new line: the present minor indices are the
  // new line numbers.
  std::unique_ptr<int[]> new_major_size = std::make_unique<int[]>(n);
  for (int i = 0; i < n; ++i) {
    const int* minor = line_storage.minor(i);
    for (int k = 0, size = major_size[i]; k < size; ++k) {
      // Repeated entries could pile more than a line can count onto one
      // new line; such a file is refused rather than miscounted.
      int& count = new_major_size[minor[k]];
      if (count == INT_MAX) failLoad(LoadFailure::ArmCorrupt);
      ++count;
    }
  }

  // Release every old line before the new ones exist, so the matrix is never
  // held twice; then allocate every new line at its exact size.
  line_storage.clear();
  for (int i = 0; i < n; ++i) {
    major_size[i] = new_major_size[i];
    new_major_size[i] = 0;  // from here on the fill position of line i
  }
  line_storage.layout(n, major_size.get(), rates);

  ArmFileReader arm;
  if (!arm.open(path.c_str())) failLoad(LoadFailure::ArmCorrupt);
  int ignored_initial = 0;
  int ignored_states = 0;
  arm.readHeader(ignored_initial, ignored_states);
  const bool to_rows = new_orientation == ROW_ORIENTED;
  // Entries are placed a batch at a time. Switching to columns, consecutive
  // entries land in unrelated lines: placed one by one, each waited for
  // several cache misses (its line's fill count and start, then the two
  // slots). In a batch the misses of all its entries are in flight at once:
  // first the lines' counts and starts are fetched ahead, then the slots.
  // Entries still take their slots in file order, so every line is filled
  // exactly as before.
  // The rates keep the form they were loaded in: in the coded form each
  // takes the code it got then.
  struct Entry {
    int line;
    int minor;
    double rate;
    std::uint16_t code;
  };
  constexpr int kBatch = 64;
  Entry batch[kBatch];
  double* value_slot[kBatch];
  std::uint16_t* code_slot[kBatch];
  int* minor_slot[kBatch];
  int count = 0;
  int* const fill_of = new_major_size.get();
  const int* const size_of = major_size.get();
  const bool coded = rates.coded();
  const LineStorage& storage = line_storage;
  const CodeTable<double>& table = rates.table();
  auto place = [&] {
    for (int k = 0; k < count; ++k) {
      const int line = batch[k].line;
      __builtin_prefetch(fill_of + line, 1);
      __builtin_prefetch(size_of + line);
      __builtin_prefetch(storage.startOf(line));
    }
    for (int k = 0; k < count; ++k) {
      const int line = batch[k].line;
      const int fill = fill_of[line];
      // A file that changed since it was counted must not write past a line.
      // This is found when the batch is placed, so the message names where
      // the batch ends, and a later token of the batch that does not parse
      // is reported instead: either way the changed file is refused.
      if (fill == size_of[line]) arm.fail("the entries the file held when it was first read");
      fill_of[line] = fill + 1;
      const LineStorage::LineArrays at = storage.arrays(line);
      if (coded) {
        code_slot[k] = at.codes + fill;
        __builtin_prefetch(code_slot[k], 1);
      } else {
        value_slot[k] = at.values + fill;
        __builtin_prefetch(value_slot[k], 1);
      }
      minor_slot[k] = at.minor + fill;
      __builtin_prefetch(minor_slot[k], 1);
    }
    for (int k = 0; k < count; ++k) {
      if (coded) {
        *code_slot[k] = batch[k].code;
      } else {
        *value_slot[k] = batch[k].rate;
      }
      *minor_slot[k] = batch[k].minor;
    }
    count = 0;
  };
  for (int r = 0; r < n; ++r) {
    arm.readRowNumber(r + 1);
    for (;;) {
      const int column = arm.readColumn(n);
      if (column == 0) break;
      batch[count].line = to_rows ? r : column - 1;
      batch[count].minor = to_rows ? column - 1 : r;
      const double rate = arm.readRate(column - 1 == r);
      batch[count].rate = rate;
      if (coded) {
        // A rate the file did not hold when it was loaded has no code.
        const int code = table.find(rate);
        if (code < 0) arm.fail("the entries the file held when it was first read");
        batch[count].code = static_cast<std::uint16_t>(code);
      }
      if (++count == kBatch) place();
    }
  }
  place();
  // Nor may it leave entries of a line unread.
  for (int i = 0; i < n; ++i) {
    if (new_major_size[i] != major_size[i]) arm.fail("the entries the file held when it was first read");
  }
  orientation = new_orientation;
}

void FlatStateLevel::getRow(int i, EdgeBaseContainer* c) {
  requireLineStorage(block_access);
  if (orientation != ROW_ORIENTED) switch_orientation(ROW_ORIENTED);
  row* container = static_cast<row*>(c);
  container->line = i;
  container->level = this;
}

void FlatStateLevel::getColumn(int j, EdgeBaseContainer* c) {
  requireLineStorage(block_access);
  if (orientation != COLUMN_ORIENTED) switch_orientation(COLUMN_ORIENTED);
  column* container = static_cast<column*>(c);
  container->line = j;
  container->level = this;
}

void FlatStateLevel::getAllEdges(EdgeBaseContainer* c) {
  requireLineStorage(block_access);
  if (orientation != COLUMN_ORIENTED) switch_orientation(COLUMN_ORIENTED);
  static_cast<allEdges*>(c)->level = this;
}
