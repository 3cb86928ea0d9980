// The one-rank part of reading the state-space file (".arm") by byte
// ranges: the header, which rank 0 reads, and the row records of one range,
// parsed with no communication at all. ArmShare.h agrees on them between
// the ranks; kept free of MPI so that a single process (the fuzz target) can
// drive every range itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/RunEnd.h"
#include "mpi/LineCursor.h"
#include "mpi/RangeLines.h"

struct ArmShare {
  int start_state = 0;  // 0-based initial state
  int state_count = 0;
  // Band of every rank: rank r owns states band_starts[r] .. band_starts[r + 1] - 1.
  std::vector<int> band_starts;
  int first_row = 0;  // this rank's band
  int rows = 0;
  // The band's rows as read: entries of row first_row + i are
  // [row_start[i], row_start[i + 1]) of `columns` (0-based) and `rates`.
  std::vector<std::int64_t> row_start;
  std::vector<int> columns;
  std::vector<double> rates;
};

// The rank whose band holds `state`.
int ownerOf(const std::vector<int>& band_starts, int state);

// The RunEnd of a corrupt ".arm" file, with the position line `where`.
RunEnd armCorrupt(const std::string& where);

// What rank 0 learns from the two header numbers, for every rank.
struct ArmHeader {
  int initial = 0;
  int states = 0;
  long long records_from = 0;  // offset where the first row record starts
  // Offset of the line that holds it: the header's own last line when the
  // first record follows the header there, or records_from itself.
  long long records_line = 0;
  long long file_size = 0;
};

// Rank 0: the header, or the RunEnd that refuses it.
std::optional<RunEnd> readArmHeader(RangeLines& lines, const std::string& path,
                                    ArmHeader& header);

// The lines of one rank: those that start in [first, stop), records read
// from `read_from` on (after the header, on rank 0's first line). Empty when
// first >= stop.
struct RecordRange {
  long long first = 0;
  long long stop = 0;
  long long read_from = 0;
};

// The records from `records_from` to the end of the file in equal byte
// ranges, one per rank; a rank's first line is the first one that starts in
// its range, and rank 0 starts at `records_line`, the line or record start
// where the first record is read from. Used for both files.
RecordRange recordRangeOf(RangeLines& lines, long long records_line, long long records_from,
                          long long file_size, int rank, int size);

// What a rank found in its byte range, for the agreement on the rows.
struct ArmRangeScan {
  bool has_first = false;  // the row number of its first record was read
  int first_row = 0;       // that row number
  LineCursor::Place first_row_place;
  long long records = 0;   // complete records
  std::optional<RunEnd> failure;  // what stopped the scan early
};

// Parses the row records of `range` into the share, by the sequential
// reader's rules; a record must also end on its own line.
ArmRangeScan parseArmRange(RangeLines& lines, const RecordRange& range, int n,
                           const std::string& path, ArmShare& share);
