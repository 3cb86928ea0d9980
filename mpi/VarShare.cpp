#include "mpi/VarShare.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "mpi/LineCursor.h"
#include "mpi/RangeLines.h"
#include "mpi/RunEndOnAllRanks.h"
#include "statespace/LoadFailure.h"
#include "statespace/VarRecordRules.h"

namespace {

struct Header {
  long long pv_count = 0;
  long long records_from = -1;  // offset of the token that ended the header; -1: no records
  long long file_size = 0;
};

RunEnd corrupt(const std::string& where = {}) {
  return loadFailureEnd(LoadFailure::VarCorrupt, {}, where);
}

// Rank 0: the PV names, or the RunEnd that refuses them.
std::optional<RunEnd> readHeader(RangeLines& lines, Header& header,
                                 std::vector<std::string>& names) {
  header.file_size = lines.size();
  lines.setRange(0, header.file_size);
  std::string_view line;
  while (lines.next(line)) {
    LineCursor cursor(line, lines.lineOffset());
    std::string_view token;
    while (cursor.readToken(token)) {
      if (!std::isalpha(static_cast<unsigned char>(token[0]))) {
        header.records_from = cursor.offset() - static_cast<long long>(token.size());
        header.pv_count = static_cast<long long>(names.size());
        return std::nullopt;
      }
      // Names become plot file names: each must be usable, and once only.
      const bool repeated = std::find(names.begin(), names.end(), token) != names.end();
      const std::string fault = var_rules::nameFaultLine(token, repeated);
      if (!fault.empty()) return corrupt(fault);
      names.emplace_back(token);
    }
  }
  header.pv_count = static_cast<long long>(names.size());
  if (lines.readFailed()) return corrupt(lines.describeEnd(var_rules::kUnreadable));
  return std::nullopt;
}

// Where the records of a range go: those of this rank's own states straight
// into place, the others as (state, k values), packed per destination rank
// in file order.
struct Placement {
  const ArmShare& arm;
  int rank;
  int pv_count;
  VarShare& share;
  std::vector<std::vector<double>> outgoing;
  std::vector<bool> set_here;  // a record of this rank's range set the state

  // `record`: the 0-based state, then the values.
  void place(const std::vector<double>& record) {
    const int state = static_cast<int>(record[0]);
    const int owner = ownerOf(arm.band_starts, state);
    if (owner != rank) {
      auto& to = outgoing[static_cast<std::size_t>(owner)];
      to.insert(to.end(), record.begin(), record.end());
      return;
    }
    const int local = state - arm.first_row;
    for (int j = 0; j < pv_count; ++j) {
      share.values[static_cast<std::size_t>(j) * arm.rows + local] =
          record[static_cast<std::size_t>(j) + 1];
    }
    set_here[static_cast<std::size_t>(local)] = true;
  }
};

// Parses the records of the lines that start in [first, stop), by the
// sequential reader's rules; a record must also end on its own line. On
// rank 0 the range starts with the token that ended the header.
std::optional<RunEnd> parseRange(RangeLines& lines, long long first, long long stop,
                                 bool header_token, int n, const std::string& path,
                                 Placement& placement) {
  lines.setRange(first, stop);
  std::vector<double> record(static_cast<std::size_t>(placement.pv_count) + 1);
  std::string_view line;
  while (lines.next(line)) {
    LineCursor cursor(line, lines.lineOffset());
    for (;;) {
      int state = 0;
      if (header_token) {
        std::string_view token;
        cursor.readToken(token);
        state = var_rules::firstRecordState(token);
        header_token = false;
      } else {
        const ReadStatus status = cursor.readInt(state);
        if (status == ReadStatus::LineEnd) break;
        if (status == ReadStatus::Failed) {
          return corrupt(cursor.describePosition(path, var_rules::kStateNumber));
        }
      }
      if (!var_rules::stateAccepted(state, n)) {
        return corrupt(cursor.describePosition(path, var_rules::stateExpected(n)));
      }
      record[0] = state - 1;
      for (int j = 0; j < placement.pv_count; ++j) {
        double second = 0;
        double first_value = 0;
        ReadStatus status = cursor.readDouble(second);
        if (status == ReadStatus::Ok) status = cursor.readDouble(first_value);
        if (status == ReadStatus::LineEnd) {
          return lines.moreTextAfter() ? loadFailureEnd(LoadFailure::VarRecordSplit, path)
                                       : corrupt(lines.describeEnd(var_rules::kRewardValue));
        }
        if (status == ReadStatus::Failed) {
          return corrupt(cursor.describePosition(path, var_rules::kRewardValue));
        }
        if (!var_rules::rewardsAccepted(first_value, second)) {
          return corrupt(cursor.describePosition(path, var_rules::kFiniteSum));
        }
        record[static_cast<std::size_t>(j) + 1] = first_value + second;
      }
      placement.place(record);
    }
  }
  // A read error cut the scan short: records after it would silently be 0.
  if (lines.readFailed()) return corrupt(lines.describeEnd(var_rules::kUnreadable));
  return std::nullopt;
}

// Every rank's records go to the owners of their states. The file order
// decides which record of a state stays: the ranks' ranges follow each
// other in the file, so a lower rank's record gives way to one read here,
// and a higher rank's replaces it.
void exchangeRecords(MPI_Comm comm, int size, Placement& placement) {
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
    send_offsets[r] = static_cast<int>(send.size());
    send_counts[r] = static_cast<int>(records.size());
    send.insert(send.end(), records.begin(), records.end());
    std::vector<double>().swap(records);
  }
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
  Header header;
  std::optional<RunEnd> refused;
  if (rank == 0) {
    if (opened) {
      refused = readHeader(lines, header, share.names);
    } else {
      refused = corrupt(lines.notRegularFile() ? var_rules::notRegularLine(path) : std::string());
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

  Placement placement{arm, rank, k, share,
                      std::vector<std::vector<double>>(static_cast<std::size_t>(size)),
                      std::vector<bool>(static_cast<std::size_t>(arm.rows), false)};
  std::optional<RunEnd> failure;
  if (!opened) failure = corrupt();  // rank 0 could open it, this rank not
  if (opened && records_from >= 0) {
    const long long span = file_size - records_from;
    const long long from = records_from + span * rank / size;
    long long stop = records_from + span * (rank + 1) / size;
    if (rank == 0) stop = std::max(stop, records_from + 1);
    const long long first =
        rank == 0 ? records_from : lines.lineStartFrom(std::max(from, records_from + 1));
    if (first < stop) {
      failure = parseRange(lines, first, stop, rank == 0, arm.state_count, path, placement);
    }
  }
  endJobAtFirstRunEnd(comm, failure);
  exchangeRecords(comm, size, placement);
  return share;
}
