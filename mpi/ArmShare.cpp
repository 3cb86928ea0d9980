#include "mpi/ArmShare.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "mpi/LineCursor.h"
#include "mpi/RangeLines.h"
#include "mpi/RunEndOnAllRanks.h"
#include "statespace/ArmRecordRules.h"
#include "statespace/InputPosition.h"
#include "statespace/LoadFailure.h"

namespace {

// What rank 0 learns from the two header numbers, for every rank.
struct Header {
  int initial = 0;
  int states = 0;
  long long records_from = 0;  // offset where the first row record starts
  long long file_size = 0;
};

RunEnd corrupt(const std::string& where) { return loadFailureEnd(LoadFailure::ArmCorrupt, {}, where); }

// Rank 0: the header, or the RunEnd that refuses it.
std::optional<RunEnd> readHeader(RangeLines& lines, const std::string& path, Header& header) {
  header.file_size = lines.size();
  lines.setRange(0, header.file_size);
  const char* const expected[2] = {arm_rules::kInitialState, arm_rules::kStateCount};
  int values[2];
  int got = 0;
  std::string_view line;
  while (got < 2) {
    if (!lines.next(line)) return corrupt(lines.describeEnd(expected[got]));
    LineCursor cursor(line, lines.lineOffset());
    while (got < 2) {
      const ReadStatus status = cursor.readInt(values[got]);
      if (status == ReadStatus::LineEnd) break;
      if (status == ReadStatus::Failed) return corrupt(cursor.describePosition(path, expected[got]));
      ++got;
    }
    if (got < 2) continue;
    if (values[1] == 1) return loadFailureEnd(LoadFailure::OneState);
    if (values[1] < 1) return corrupt(cursor.describePosition(path, arm_rules::kEnoughStates));
    // The first record may follow on the header's own line.
    header.records_from =
        cursor.atLineEnd()
            ? std::min(lines.lineOffset() + static_cast<long long>(line.size()) + 1,
                       header.file_size)
            : cursor.offset();
  }
  if (lines.readFailed()) return corrupt(lines.describeEnd(arm_rules::kRowNumber));
  header.initial = values[0];
  header.states = values[1];
  return std::nullopt;
}

// What a rank found in its byte range, for the agreement on the rows.
struct RangeScan {
  bool has_first = false;  // the row number of its first record was read
  int first_row = 0;       // that row number
  LineCursor::Place first_row_place;
  long long records = 0;   // complete records
  std::optional<RunEnd> failure;  // what stopped the scan early
};

// Parses the row records of the lines that start in [first, stop) into the
// share, by the sequential reader's rules; a record must also end on its
// own line.
RangeScan parseRange(RangeLines& lines, long long first, long long stop, int n,
                     const std::string& path, ArmShare& share) {
  RangeScan scan;
  lines.setRange(first, stop);
  // Where a line ends inside a record: the record goes on in the next line,
  // or the file ends there.
  auto cut = [&](std::string_view expected) {
    return lines.moreTextAfter() ? loadFailureEnd(LoadFailure::ArmRecordSplit, path)
                                 : corrupt(lines.describeEnd(expected));
  };
  std::string_view line;
  while (lines.next(line)) {
    LineCursor cursor(line, lines.lineOffset());
    for (;;) {
      int row = 0;
      ReadStatus status = cursor.readInt(row);
      if (status == ReadStatus::LineEnd) break;
      if (status == ReadStatus::Failed) {
        scan.failure = corrupt(cursor.describePosition(path, arm_rules::kRowNumber));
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
          scan.failure = corrupt(cursor.describePosition(path, arm_rules::columnExpected(n)));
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
          scan.failure = corrupt(cursor.describePosition(path, arm_rules::rateExpected(on_diagonal)));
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
  if (lines.readFailed()) scan.failure = corrupt(lines.describeEnd(arm_rules::kRowNumber));
  return scan;
}

// Walks the ranks' findings in file order, as the sequential reader would
// meet them: each rank's first row must follow the previous rank's last,
// and a rank's own failure counts only while rows are still missing. Sets
// the bands, or ends the job with the first failure.
void agreeOnRows(MPI_Comm comm, int size, int n, const std::string& path, long long file_size,
                 const RangeScan& scan, ArmShare& share) {
  constexpr int kFields = 4;
  std::vector<long long> all(kFields * static_cast<std::size_t>(size));
  long long mine[kFields] = {scan.has_first ? 1 : 0, scan.first_row, scan.records,
                             scan.failure ? 1 : 0};
  MPI_Allgather(mine, kFields, MPI_LONG_LONG, all.data(), kFields, MPI_LONG_LONG, comm);
  share.band_starts.assign(static_cast<std::size_t>(size) + 1, n);
  long long expected = 1;
  for (int r = 0; r < size; ++r) {
    share.band_starts[r] = static_cast<int>(std::min<long long>(expected - 1, n));
    if (expected > n) continue;  // text after the last row is never read
    const long long* found = &all[kFields * static_cast<std::size_t>(r)];
    if (found[0] != 0 && found[1] != expected) {
      endJobWithRunEndFrom(comm, r, [&] {
        return loadFailureEnd(LoadFailure::MissingRow, {},
                              positionLine(path, scan.first_row_place.offset,
                                           scan.first_row_place.token,
                                           arm_rules::rowNumber(static_cast<int>(expected))));
      });
    }
    expected += found[2];
    if (expected > n) continue;
    if (found[3] != 0) endJobWithRunEndFrom(comm, r, [&] { return *scan.failure; });
  }
  // The file ended before the last row.
  if (expected <= n) {
    endJobWithRunEndFrom(comm, 0, [&] {
      return corrupt(positionLine(path, file_size, kAtFileEnd, arm_rules::kRowNumber));
    });
  }
}

}  // namespace

int ownerOf(const std::vector<int>& band_starts, int state) {
  const auto it = std::upper_bound(band_starts.begin(), band_starts.end(), state);
  return static_cast<int>(it - band_starts.begin()) - 1;
}

ArmShare readArmShare(MPI_Comm comm, const std::string& path) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);

  RangeLines lines;
  errno = 0;
  const bool opened = lines.open(path.c_str());
  const int open_error = errno;
  Header header;
  std::optional<RunEnd> refused;
  if (rank == 0) {
    if (opened) {
      refused = readHeader(lines, path, header);
    } else {
      refused = lines.notRegularFile()
                    ? loadFailureEnd(LoadFailure::NotRegularFile, path)
                    : loadFailureEnd(LoadFailure::ArmNotOpened, path,
                                     openFailureLine(path, open_error));
    }
  }
  endJobAtFirstRunEnd(comm, refused);
  long long shared[4] = {header.initial, header.states, header.records_from, header.file_size};
  MPI_Bcast(shared, 4, MPI_LONG_LONG, 0, comm);
  const int n = static_cast<int>(shared[1]);
  const long long records_from = shared[2];
  const long long file_size = shared[3];

  ArmShare share;
  share.start_state = static_cast<int>(static_cast<unsigned>(shared[0]) - 1u);
  share.state_count = n;
  share.row_start.push_back(0);

  // Equal byte ranges of the records; a rank's first line is the first one
  // that starts in its range (rank 0 starts at the first record itself).
  RangeScan scan;
  if (opened) {
    const long long span = file_size - records_from;
    const long long from = records_from + span * rank / size;
    long long stop = records_from + span * (rank + 1) / size;
    // Rank 0 always reads the first record, which may share the header's line.
    if (rank == 0) stop = std::max(stop, records_from + 1);
    const long long first =
        rank == 0 ? records_from : lines.lineStartFrom(std::max(from, records_from + 1));
    if (first < stop) scan = parseRange(lines, first, stop, n, path, share);
  }
  agreeOnRows(comm, size, n, path, file_size, scan, share);

  share.first_row = share.band_starts[rank];
  share.rows = share.band_starts[rank + 1] - share.band_starts[rank];
  // A rank whose lines all came after the last row keeps nothing.
  share.row_start.resize(static_cast<std::size_t>(share.rows) + 1);
  share.columns.resize(static_cast<std::size_t>(share.row_start.back()));
  share.rates.resize(share.columns.size());
  share.columns.shrink_to_fit();
  share.rates.shrink_to_fit();
  return share;
}
