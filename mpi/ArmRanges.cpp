#include "mpi/ArmRanges.h"

#include <algorithm>

#include "statespace/ArmRecordRules.h"
#include "statespace/LoadFailure.h"

int ownerOf(const std::vector<int>& band_starts, int state) {
  const auto it = std::upper_bound(band_starts.begin(), band_starts.end(), state);
  return static_cast<int>(it - band_starts.begin()) - 1;
}

RunEnd armCorrupt(const std::string& where) {
  return loadFailureEnd(LoadFailure::ArmCorrupt, {}, where);
}

std::optional<RunEnd> readArmHeader(RangeLines& lines, const std::string& path,
                                    ArmHeader& header) {
  header.file_size = lines.size();
  lines.setRange(0, header.file_size);
  const char* const expected[2] = {arm_rules::kInitialState, arm_rules::kStateCount};
  int values[2];
  int got = 0;
  std::string_view line;
  while (got < 2) {
    if (!lines.next(line)) return armCorrupt(lines.describeEnd(expected[got]));
    LineCursor cursor(line, lines.lineOffset());
    while (got < 2) {
      const ReadStatus status = cursor.readInt(values[got]);
      if (status == ReadStatus::LineEnd) break;
      if (status == ReadStatus::Failed) {
        return armCorrupt(cursor.describePosition(path, expected[got]));
      }
      ++got;
    }
    if (got < 2) continue;
    if (values[1] == 1) return loadFailureEnd(LoadFailure::OneState);
    if (values[1] < 1) return armCorrupt(cursor.describePosition(path, arm_rules::kEnoughStates));
    // The first record may follow on the header's own line.
    const bool records_on_line = !cursor.atLineEnd();
    header.records_from =
        records_on_line ? cursor.offset()
                        : std::min(lines.lineOffset() + static_cast<long long>(line.size()) + 1,
                                   header.file_size);
    header.records_line = records_on_line ? lines.lineOffset() : header.records_from;
  }
  if (lines.readFailed()) return armCorrupt(lines.describeEnd(arm_rules::kRowNumber));
  header.initial = values[0];
  header.states = values[1];
  return std::nullopt;
}

RecordRange recordRangeOf(RangeLines& lines, long long records_line, long long records_from,
                          long long file_size, int rank, int size) {
  const long long span = file_size - records_from;
  const long long from = records_from + span * rank / size;
  RecordRange range;
  range.stop = records_from + span * (rank + 1) / size;
  // Rank 0 always reads the first record, which may share the header's line.
  if (rank == 0) range.stop = std::max(range.stop, records_from + 1);
  range.first = rank == 0 ? records_line : lines.lineStartFrom(std::max(from, records_from + 1));
  range.read_from = rank == 0 ? records_from : range.first;
  return range;
}

namespace {

// Reads past the header's numbers that stand before `read_from` on the
// line. The line is read from its start, not from the first record, so
// that a position line shows the whole token there, as the sequential
// reader's does (a count with junk glued to it, say).
void skipHeaderNumbers(LineCursor& cursor, long long read_from) {
  int number = 0;
  while (!cursor.atLineEnd() && cursor.offset() < read_from &&
         cursor.readInt(number) == ReadStatus::Ok) {
  }
}

}  // namespace

ArmRangeScan parseArmRange(RangeLines& lines, const RecordRange& range, int n,
                           const std::string& path, ArmShare& share) {
  ArmRangeScan scan;
  lines.setRange(range.first, range.stop);
  // Where a line ends inside a record: the record goes on in the next line,
  // or the file ends there.
  auto cut = [&](std::string_view expected) {
    return lines.moreTextAfter() ? loadFailureEnd(LoadFailure::ArmRecordSplit, path)
                                 : armCorrupt(lines.describeEnd(expected));
  };
  std::string_view line;
  while (lines.next(line)) {
    LineCursor cursor(line, lines.lineOffset());
    if (lines.lineOffset() < range.read_from) skipHeaderNumbers(cursor, range.read_from);
    for (;;) {
      int row = 0;
      ReadStatus status = cursor.readInt(row);
      if (status == ReadStatus::LineEnd) break;
      if (status == ReadStatus::Failed) {
        scan.failure = armCorrupt(cursor.describePosition(path, arm_rules::kRowNumber));
        return scan;
      }
      if (!scan.has_first) {
        scan.has_first = true;
        scan.first_row = row;
        scan.first_row_place = cursor.place();
      } else if (row != scan.first_row + scan.records) {
        const int expected = static_cast<int>(scan.first_row + scan.records);
        scan.failure = loadFailureEnd(LoadFailure::MissingRow, {},
                                      cursor.describePosition(path, arm_rules::rowNumber(expected)));
        return scan;
      }
      for (;;) {
        int column = 0;
        status = cursor.readInt(column);
        if (status == ReadStatus::LineEnd) {
          scan.failure = cut(arm_rules::columnExpected(n));
          return scan;
        }
        if (status == ReadStatus::Failed || !arm_rules::columnAccepted(column, n)) {
          scan.failure = armCorrupt(cursor.describePosition(path, arm_rules::columnExpected(n)));
          return scan;
        }
        if (column == 0) break;
        const bool on_diagonal = column == row;
        double rate = 0;
        status = cursor.readDouble(rate);
        if (status == ReadStatus::LineEnd) {
          scan.failure = cut(arm_rules::rateExpected(on_diagonal));
          return scan;
        }
        if (status == ReadStatus::Failed || !arm_rules::rateAccepted(rate, on_diagonal)) {
          scan.failure = armCorrupt(cursor.describePosition(path, arm_rules::rateExpected(on_diagonal)));
          return scan;
        }
        share.columns.push_back(column - 1);
        share.rates.push_back(rate);
      }
      ++scan.records;
      share.row_start.push_back(static_cast<std::int64_t>(share.columns.size()));
      // Nothing after the last row is read.
      if (row == n) return scan;
    }
  }
  // A read error cut the scan short: what it read is not the whole range.
  if (lines.readFailed()) scan.failure = armCorrupt(lines.describeEnd(arm_rules::kRowNumber));
  return scan;
}
