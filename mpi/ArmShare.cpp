#include "mpi/ArmShare.h"

#include <algorithm>
#include <climits>

#include "mpi/LineCursor.h"
#include "mpi/LoadRefusal.h"
#include "mpi/RangeLines.h"
#include "mpi/RunStop.h"

namespace {

// What rank 0 learns from the two header numbers, for every rank.
struct Header {
  int refusal = kLoadOk;
  int initial = 0;
  int states = 0;
  long long records_from = 0;  // offset where the first row record starts
  long long file_size = 0;
};

Header readHeader(RangeLines& lines) {
  Header header;
  header.file_size = lines.size();
  lines.setRange(0, header.file_size);
  int values[2];
  int got = 0;
  long long offset = 0;
  std::string_view line;
  while (got < 2) {
    const long long line_offset = offset;
    if (!lines.next(line)) {
      header.refusal = kArmCorrupt;
      return header;
    }
    offset += static_cast<long long>(line.size()) + 1;
    LineCursor cursor(line);
    while (got < 2) {
      const ReadStatus status = cursor.readInt(values[got]);
      if (status == ReadStatus::LineEnd) break;
      if (status == ReadStatus::Failed) {
        header.refusal = kArmCorrupt;
        return header;
      }
      ++got;
    }
    if (got == 2) {
      // The first record may follow on the header's own line.
      header.records_from = cursor.atLineEnd()
                                ? std::min(offset, header.file_size)
                                : line_offset + cursor.consumed(line.data());
    }
  }
  if (lines.readFailed()) {
    header.refusal = kArmCorrupt;
    return header;
  }
  header.initial = values[0];
  header.states = values[1];
  if (header.states == 1) {
    header.refusal = kOneState;
  } else if (header.states < 1) {
    header.refusal = kArmCorrupt;
  }
  return header;
}

// What a rank found in its byte range, for the agreement on the rows.
struct Scan {
  long long has_first = 0;  // 1 once the row number of its first record was read
  long long first_row = 0;  // that row number
  long long records = 0;    // complete records
  long long refusal = kLoadOk;  // what stopped the scan early
};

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
  int opened = lines.open(path.c_str()) ? 1 : 0;
  Header header;
  if (rank == 0) {
    header = opened                  ? readHeader(lines)
             : lines.notRegularFile() ? Header{kNotRegularFile}
                                      : Header{kArmNotOpened};
  }
  long long shared[5] = {header.refusal, header.initial, header.states, header.records_from,
                         header.file_size};
  MPI_Bcast(shared, 5, MPI_LONG_LONG, 0, comm);
  if (shared[0] != kLoadOk) refuseStateSpace(static_cast<LoadRefusal>(shared[0]), path);
  const int n = static_cast<int>(shared[2]);
  const long long records_from = shared[3];
  const long long file_size = shared[4];

  ArmShare share;
  share.start_state = static_cast<int>(static_cast<unsigned>(shared[1]) - 1u);
  share.state_count = n;

  // Equal byte ranges of the records; a rank's first line is the first one
  // that starts in its range (rank 0 starts at the first record itself).
  Scan scan;
  if (opened) {
    const long long span = file_size - records_from;
    const long long from = records_from + span * rank / size;
    long long stop = records_from + span * (rank + 1) / size;
    // Rank 0 always reads the first record, which may share the header's line.
    if (rank == 0) stop = std::max(stop, records_from + 1);
    const long long first =
        rank == 0 ? records_from : lines.lineStartFrom(std::max(from, records_from + 1));
    share.row_start.push_back(0);
    if (first < stop) {
      lines.setRange(first, stop);
      std::string_view line;
      bool done = false;
      auto split = [&] { return lines.moreTextAfter() ? kArmRecordSplit : kArmCorrupt; };
      while (!done && scan.refusal == kLoadOk && lines.next(line)) {
        LineCursor cursor(line);
        for (;;) {
          int row = 0;
          ReadStatus status = cursor.readInt(row);
          if (status == ReadStatus::LineEnd) break;
          if (status == ReadStatus::Failed) {
            scan.refusal = kArmCorrupt;
            break;
          }
          if (scan.has_first == 0) {
            scan.has_first = 1;
            scan.first_row = row;
          } else if (row != scan.first_row + scan.records) {
            scan.refusal = kMissingRow;
            break;
          }
          for (;;) {
            int column = 0;
            status = cursor.readInt(column);
            if (status == ReadStatus::LineEnd) {
              scan.refusal = split();
              break;
            }
            if (status == ReadStatus::Failed || column < 0 || column > n) {
              scan.refusal = kArmCorrupt;
              break;
            }
            if (column == 0) break;
            double rate = 0;
            status = cursor.readDouble(rate);
            if (status != ReadStatus::Ok) {
              scan.refusal = status == ReadStatus::LineEnd ? split() : kArmCorrupt;
              break;
            }
            // A negative rate only on the diagonal, which the solve rebuilds.
            if (column != row && !(rate >= 0)) {
              scan.refusal = kArmCorrupt;
              break;
            }
            share.columns.push_back(column - 1);
            share.rates.push_back(rate);
          }
          if (scan.refusal != kLoadOk) break;
          ++scan.records;
          share.row_start.push_back(static_cast<std::int64_t>(share.columns.size()));
          // Nothing after the last row is read.
          if (row == n) {
            done = true;
            break;
          }
        }
      }
    }
    // A read error cut the scan short: what it read is not the whole range.
    if (scan.refusal == kLoadOk && lines.readFailed()) scan.refusal = kArmCorrupt;
  }

  // Walk the ranks' findings in file order, as the sequential reader would
  // meet them: each rank's first row must follow the previous rank's last.
  constexpr int kFields = 4;
  std::vector<long long> all(kFields * static_cast<std::size_t>(size));
  long long mine[kFields] = {scan.has_first, scan.first_row, scan.records, scan.refusal};
  MPI_Allgather(mine, kFields, MPI_LONG_LONG, all.data(), kFields, MPI_LONG_LONG, comm);
  share.band_starts.assign(static_cast<std::size_t>(size) + 1, n);
  long long expected = 1;
  for (int r = 0; r < size; ++r) {
    share.band_starts[r] = static_cast<int>(std::min<long long>(expected - 1, n));
    if (expected > n) continue;  // text after the last row is never read
    const long long* found = &all[kFields * static_cast<std::size_t>(r)];
    const long long first_row = found[1];
    const long long records = found[2];
    const long long refusal = found[3];
    if (found[0] != 0 && first_row != expected) {
      refuseStateSpace(kMissingRow, path);
    }
    expected += records;
    if (expected > n) continue;
    if (refusal != kLoadOk) refuseStateSpace(static_cast<LoadRefusal>(refusal), path);
  }
  // The file ended before the last row.
  if (expected <= n) refuseStateSpace(kArmCorrupt, path);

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
