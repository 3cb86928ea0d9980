#include "mpi/VarShare.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

#include "mpi/LineCursor.h"
#include "mpi/LoadRefusal.h"
#include "mpi/RangeLines.h"
#include "mpi/RunStop.h"
#include "statespace/PVNameFault.h"
#include "statespace/VarRecordState.h"

namespace {

struct Header {
  long long refusal = kLoadOk;
  long long pv_count = 0;
  long long records_from = -1;  // offset of the token that ended the header; -1: no records
  long long file_size = 0;
};

Header readHeader(RangeLines& lines, std::vector<std::string>& names) {
  Header header;
  header.file_size = lines.size();
  lines.setRange(0, header.file_size);
  long long offset = 0;
  std::string_view line;
  while (lines.next(line)) {
    LineCursor cursor(line);
    std::string_view token;
    while (cursor.readToken(token)) {
      if (!std::isalpha(static_cast<unsigned char>(token[0]))) {
        header.records_from = offset + (token.data() - line.data());
        header.pv_count = static_cast<long long>(names.size());
        return header;
      }
      // Names become plot file names: each must be usable, and once only.
      if (pvNameFault(token) != nullptr ||
          std::find(names.begin(), names.end(), token) != names.end()) {
        header.refusal = kVarCorrupt;
        return header;
      }
      names.emplace_back(token);
    }
    offset += static_cast<long long>(line.size()) + 1;
  }
  header.pv_count = static_cast<long long>(names.size());
  if (lines.readFailed()) header.refusal = kVarCorrupt;
  return header;
}

}  // namespace

VarShare readVarShare(MPI_Comm comm, const std::string& path, const ArmShare& arm) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  const int n = arm.state_count;

  VarShare share;
  RangeLines lines;
  const bool opened = lines.open(path.c_str());
  Header header;
  if (rank == 0) header = opened ? readHeader(lines, share.names) : Header{kVarCorrupt};
  long long shared[4] = {header.refusal, header.pv_count, header.records_from, header.file_size};
  MPI_Bcast(shared, 4, MPI_LONG_LONG, 0, comm);
  if (shared[0] != kLoadOk) refuseStateSpace(static_cast<LoadRefusal>(shared[0]), path);
  const int k = static_cast<int>(shared[1]);
  const long long records_from = shared[2];
  const long long file_size = shared[3];
  share.pv_count = k;
  share.values.assign(static_cast<std::size_t>(k) * static_cast<std::size_t>(arm.rows), 0.0);

  // Records of this rank's own states go straight into place; the others
  // as (state, k values), packed per destination rank in file order.
  const std::size_t record_size = static_cast<std::size_t>(k) + 1;
  std::vector<std::vector<double>> outgoing(static_cast<std::size_t>(size));
  std::vector<bool> set_here(static_cast<std::size_t>(arm.rows), false);
  int refusal = opened || rank == 0 ? kLoadOk : kVarCorrupt;
  if (opened && records_from >= 0) {
    const long long span = file_size - records_from;
    const long long from = records_from + span * rank / size;
    long long stop = records_from + span * (rank + 1) / size;
    if (rank == 0) stop = std::max(stop, records_from + 1);
    const long long first =
        rank == 0 ? records_from : lines.lineStartFrom(std::max(from, records_from + 1));
    if (first < stop) {
      lines.setRange(first, stop);
      bool header_token = rank == 0;
      std::vector<double> record(record_size);
      std::string_view line;
      while (refusal == kLoadOk && lines.next(line)) {
        LineCursor cursor(line);
        for (;;) {
          int state = 0;
          if (header_token) {
            std::string_view token;
            cursor.readToken(token);
            state = firstRecordState(token);
            header_token = false;
          } else {
            const ReadStatus status = cursor.readInt(state);
            if (status == ReadStatus::LineEnd) break;
            if (status == ReadStatus::Failed) {
              refusal = kVarCorrupt;
              break;
            }
          }
          if (state < 1 || state > n) {
            refusal = kVarCorrupt;
            break;
          }
          record[0] = state - 1;
          for (int j = 0; j < k && refusal == kLoadOk; ++j) {
            double second = 0;
            double first_value = 0;
            ReadStatus status = cursor.readDouble(second);
            if (status == ReadStatus::Ok) status = cursor.readDouble(first_value);
            if (status == ReadStatus::LineEnd) {
              refusal = lines.moreTextAfter() ? kVarRecordSplit : kVarCorrupt;
            } else if (status == ReadStatus::Failed) {
              refusal = kVarCorrupt;
            }
            record[static_cast<std::size_t>(j) + 1] = first_value + second;
            // Each part is finite; their sum, the value evaluated, must be too.
            if (refusal == kLoadOk && !std::isfinite(first_value + second)) refusal = kVarCorrupt;
          }
          if (refusal != kLoadOk) break;
          const int owner = ownerOf(arm.band_starts, state - 1);
          if (owner == rank) {
            const int local = state - 1 - arm.first_row;
            for (int j = 0; j < k; ++j) {
              share.values[static_cast<std::size_t>(j) * arm.rows + local] =
                  record[static_cast<std::size_t>(j) + 1];
            }
            set_here[static_cast<std::size_t>(local)] = true;
          } else {
            auto& to = outgoing[static_cast<std::size_t>(owner)];
            to.insert(to.end(), record.begin(), record.end());
          }
        }
      }
    }
  }
  // A read error cut the scan short: records after it would silently be 0.
  if (refusal == kLoadOk && lines.readFailed()) refusal = kVarCorrupt;
  const int failure = firstFailure(comm, refusal);
  if (failure != kLoadOk) refuseStateSpace(static_cast<LoadRefusal>(failure), path);

  // Every rank's records go to the owners of their states. The file order
  // decides which record of a state stays: the ranks' ranges follow each
  // other in the file, so a lower rank's record gives way to one read here,
  // and a higher rank's replaces it.
  std::vector<int> send_counts(static_cast<std::size_t>(size));
  std::vector<int> receive_counts(static_cast<std::size_t>(size));
  std::vector<int> send_offsets(static_cast<std::size_t>(size));
  std::vector<int> receive_offsets(static_cast<std::size_t>(size));
  std::vector<double> send;
  for (int r = 0; r < size; ++r) {
    if (r == rank) continue;
    auto& records = outgoing[static_cast<std::size_t>(r)];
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

  auto apply = [&](const double* records, std::size_t count, bool from_earlier_rank) {
    for (std::size_t at = 0; at + record_size <= count; at += record_size) {
      const int local = static_cast<int>(records[at]) - arm.first_row;
      if (from_earlier_rank && set_here[static_cast<std::size_t>(local)]) continue;
      for (int j = 0; j < k; ++j) {
        share.values[static_cast<std::size_t>(j) * arm.rows + local] = records[at + 1 + j];
      }
    }
  };
  for (int r = 0; r < size; ++r) {
    if (r == rank) continue;
    apply(received.data() + receive_offsets[r], static_cast<std::size_t>(receive_counts[r]),
          r < rank);
  }
  return share;
}
