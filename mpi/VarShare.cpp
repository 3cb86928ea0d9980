/*
 * Gives each rank its share of the PV values. Rank 0 reads the header, then all ranks agree on any
 * refusal through endJobAtFirstRunEnd before the header numbers are broadcast, so that either all
 * ranks end together or all reach the broadcast. Each rank parses the records that start in its
 * byte range, and failures are agreed on again. exchangeRecords then ships the records queued for
 * other ranks' bands: first their sizes with MPI_Alltoall, then the values with MPI_Alltoallv.
 */
#include "mpi/VarShare.h"

#include <optional>

#include "mpi/RunEndOnAllRanks.h"
#include "statespace/VarRecordRules.h"

namespace {

// Every rank's records go to the owners of their states. The file order
// decides which record of a state stays: the ranks' ranges follow each
// other in the file, so a lower rank's record gives way to one read here,
// and a higher rank's replaces it.
void exchangeRecords(MPI_Comm comm, int size, VarPlacement& placement) {
  const int rank = placement.rank;
  const int k = placement.pv_count;
  const std::size_t record_size = static_cast<std::size_t>(k) + 1;
  std::vector<int> send_counts(static_cast<std::size_t>(size));
  std::vector<int> receive_counts(static_cast<std::size_t>(size));
  std::vector<int> send_offsets(static_cast<std::size_t>(size));
  std::vector<int> receive_offsets(static_cast<std::size_t>(size));
  std::vector<double> send;
  for (int r = 0; r < size; ++r) {
    if (r == rank) continue;
    auto& records = placement.outgoing[static_cast<std::size_t>(r)];
    // Counts and offsets are in doubles, not records. This rank's own slot stays 0, since its
    // records were placed directly. The swap frees each queue as soon as it has been copied.
    send_offsets[r] = static_cast<int>(send.size());
    send_counts[r] = static_cast<int>(records.size());
    send.insert(send.end(), records.begin(), records.end());
    std::vector<double>().swap(records);
  }
  // Each rank learns how many doubles every other rank sends it, which sizes the receive buffer
  // and sets its offsets.
  MPI_Alltoall(send_counts.data(), 1, MPI_INT, receive_counts.data(), 1, MPI_INT, comm);
  long long total = 0;
  for (int r = 0; r < size; ++r) {
    receive_offsets[r] = static_cast<int>(total);
    total += receive_counts[r];
  }
  std::vector<double> received(static_cast<std::size_t>(total));
  MPI_Alltoallv(send.data(), send_counts.data(), send_offsets.data(), MPI_DOUBLE,
                received.data(), receive_counts.data(), receive_offsets.data(), MPI_DOUBLE, comm);
  std::vector<double>().swap(send);

  const ArmShare& arm = placement.arm;
  std::vector<double>& values = placement.share.values;
  auto apply = [&](const double* records, std::size_t count, bool from_earlier_rank) {
    for (std::size_t at = 0; at + record_size <= count; at += record_size) {
      const int local = static_cast<int>(records[at]) - arm.first_row;
      if (from_earlier_rank && placement.set_here[static_cast<std::size_t>(local)]) continue;
      for (int j = 0; j < k; ++j) {
        values[static_cast<std::size_t>(j) * arm.rows + local] = records[at + 1 + j];
      }
    }
  };
  // Senders are applied in rank order, and each sender packs its records in file order, so the
  // last write for a state is its latest record in the file. If state s is read on ranks 0, 2 and
  // 3 and owned by rank 2, rank 0's record is skipped, rank 2's own stays, and then rank 3's
  // replaces it.
  for (int r = 0; r < size; ++r) {
    if (r == rank) continue;
    apply(received.data() + receive_offsets[r], static_cast<std::size_t>(receive_counts[r]),
          r < rank);
  }
}

}  // namespace

VarShare readVarShare(MPI_Comm comm, const std::string& path, const ArmShare& arm) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);

  VarShare share;
  RangeLines lines;
  const bool opened = lines.open(path.c_str());
  VarHeader header;
  std::optional<RunEnd> refused;
  if (rank == 0) {
    if (opened) {
      refused = readVarHeader(lines, header, share.names);
    } else {
      // Only rank 0 decides here. A file that is not regular gets its own position line; any other
      // open failure gets none.
      refused =
          varCorrupt(lines.notRegularFile() ? var_rules::notRegularLine(path) : std::string());
    }
  }
  endJobAtFirstRunEnd(comm, refused);
  long long shared[3] = {header.pv_count, header.records_from, header.file_size};
  MPI_Bcast(shared, 3, MPI_LONG_LONG, 0, comm);
  const int k = static_cast<int>(shared[0]);
  const long long records_from = shared[1];
  const long long file_size = shared[2];
  share.pv_count = k;
  share.values.assign(static_cast<std::size_t>(k) * static_cast<std::size_t>(arm.rows), 0.0);

  VarPlacement placement{arm, rank, k, share,
                         std::vector<std::vector<double>>(static_cast<std::size_t>(size)),
                         std::vector<bool>(static_cast<std::size_t>(arm.rows), false)};
  std::optional<RunEnd> failure;
  if (!opened) failure = varCorrupt();  // rank 0 could open it, this rank not
  // With records_from at -1 there are no records, so every rank skips parsing but still joins the
  // agreement and the exchange below.
  if (opened && records_from >= 0) {
    // The first record starts a token, and nothing before it on its line is
    // read again.
    const RecordRange range =
        recordRangeOf(lines, records_from, records_from, file_size, rank, size);
    if (range.first < range.stop) {
      failure = parseVarRange(lines, range.first, range.stop, rank == 0, arm.state_count, path,
                              placement);
    }
  }
  // Failures are agreed on before the exchange, so either every rank ends here or every rank
  // enters MPI_Alltoall.
  endJobAtFirstRunEnd(comm, failure);
  exchangeRecords(comm, size, placement);
  return share;
}
