#include "mpi/ArmShare.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "mpi/RunEndOnAllRanks.h"
#include "statespace/ArmRecordRules.h"
#include "statespace/InputPosition.h"
#include "statespace/LoadFailure.h"

namespace {

// Walks the ranks' findings in file order, as the sequential reader would
// meet them: each rank's first row must follow the previous rank's last,
// and a rank's own failure counts only while rows are still missing. Sets
// the bands, or ends the job with the first failure.
void agreeOnRows(MPI_Comm comm, int size, int n, const std::string& path, long long file_size,
                 const ArmRangeScan& scan, ArmShare& share) {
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
      return armCorrupt(positionLine(path, file_size, kAtFileEnd, arm_rules::kRowNumber));
    });
  }
}

}  // namespace

ArmShare readArmShare(MPI_Comm comm, const std::string& path) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);

  RangeLines lines;
  errno = 0;
  const bool opened = lines.open(path.c_str());
  const int open_error = errno;
  ArmHeader header;
  std::optional<RunEnd> refused;
  if (rank == 0) {
    if (opened) {
      refused = readArmHeader(lines, path, header);
    } else {
      refused = lines.notRegularFile()
                    ? loadFailureEnd(LoadFailure::NotRegularFile, path)
                    : loadFailureEnd(LoadFailure::ArmNotOpened, path,
                                     openFailureLine(path, open_error));
    }
  }
  endJobAtFirstRunEnd(comm, refused);
  long long shared[5] = {header.initial, header.states, header.records_from, header.file_size,
                         header.records_line};
  MPI_Bcast(shared, 5, MPI_LONG_LONG, 0, comm);
  const int n = static_cast<int>(shared[1]);
  const long long records_from = shared[2];
  const long long file_size = shared[3];
  const long long records_line = shared[4];

  ArmShare share;
  share.start_state = static_cast<int>(static_cast<unsigned>(shared[0]) - 1u);
  share.state_count = n;
  share.row_start.push_back(0);

  // Equal byte ranges of the records; a rank's first line is the first one
  // that starts in its range (rank 0 starts at the first record itself).
  ArmRangeScan scan;
  if (opened) {
    const RecordRange range =
        recordRangeOf(lines, records_line, records_from, file_size, rank, size);
    if (range.first < range.stop) scan = parseArmRange(lines, range, n, path, share);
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
