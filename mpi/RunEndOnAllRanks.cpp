/*
 * Ends an MPI job on every rank together. Each entry point agrees by a collective (a broadcast
 * from rank 0 or a minimum reduction) on whether to end and with what status. Rank 0 then writes
 * the report, and every rank discards its staged outputs, waits at a barrier, finalises PETSc and
 * exits. A RunEnd made on another rank reaches rank 0 as a four-number head followed by one
 * message of bytes.
 */
#include "mpi/RunEndOnAllRanks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <petscsys.h>

#include "mpi/PetscFileOptions.h"
#include "report/RunProgress.h"
#include "report/StagedOutput.h"

namespace {

int rankIn(MPI_Comm comm) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  return rank;
}

// A RunEnd between ranks: its stream as 1 (standard output) or 2, the
// status, and the sizes of the text and the detail, then their bytes.
constexpr int kRunEndTag = 4711;

void sendRunEnd(MPI_Comm comm, const RunEnd& end) {
  const long long head[4] = {end.stream == stdout ? 1 : 2, end.status,
                             static_cast<long long>(end.text.size()),
                             static_cast<long long>(end.detail.size())};
  const std::string bytes = end.text + end.detail;
  MPI_Send(head, 4, MPI_LONG_LONG, 0, kRunEndTag, comm);
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_CHAR, 0, kRunEndTag, comm);
}

RunEnd receiveRunEnd(MPI_Comm comm, int from) {
  long long head[4] = {};
  MPI_Recv(head, 4, MPI_LONG_LONG, from, kRunEndTag, comm, MPI_STATUS_IGNORE);
  // Text and detail arrive joined; with sizes 5 and 3, bytes 0 to 4 are the text and 5 to 7 the
  // detail.
  std::string bytes(static_cast<std::size_t>(head[2] + head[3]), '\0');
  MPI_Recv(bytes.data(), static_cast<int>(bytes.size()), MPI_CHAR, from, kRunEndTag, comm,
           MPI_STATUS_IGNORE);
  const std::size_t text_size = static_cast<std::size_t>(head[2]);
  return RunEnd(head[0] == 1 ? stdout : stderr, bytes.substr(0, text_size),
                static_cast<int>(head[1]), bytes.substr(text_size));
}

}  // namespace

void endJob(int status, const std::function<void()>& report) {
  // The status line gives way to the report.
  runProgress().finish();
  if (rankIn(PETSC_COMM_WORLD) == 0 && report) report();
  discardStagedOutputs();
  // Every stream still open; the report may have closed standard output.
  std::fflush(nullptr);
  // No rank finalises while rank 0 is still writing its report.
  MPI_Barrier(PETSC_COMM_WORLD);
  // A refused run writes nothing, and PETSc writes its logs as it shuts down.
  if (status != 0) forgetPetscOptionFiles();
  PetscFinalize();
  std::exit(status);
}

void endJobWithRunEnd(const RunEnd& end) {
  endJob(end.status, [&] { writeRunEnd(end); });
}

void endJobWithRunEndFrom(MPI_Comm comm, int from, const std::function<RunEnd()>& make) {
  const int rank = rankIn(comm);
  std::optional<RunEnd> end;
  if (rank == from) {
    end = make();
    // When rank 0 made the RunEnd itself, no message is needed.
    if (rank != 0) sendRunEnd(comm, *end);
  }
  if (rank == 0 && from != 0) end = receiveRunEnd(comm, from);
  int status = end ? end->status : 0;
  // Only rank 0 holds the RunEnd; the broadcast gives the other ranks its status. endJobWithRunEnd
  // exits, so only the other ranks reach the next line.
  MPI_Bcast(&status, 1, MPI_INT, 0, comm);
  if (rank == 0) endJobWithRunEnd(*end);
  endJob(status);
}

void endJobAtFirstRunEnd(MPI_Comm comm, const std::optional<RunEnd>& local) {
  int size = 1;
  MPI_Comm_size(comm, &size);
  // A rank with nothing to report offers size, which no rank number reaches, so the minimum is the
  // lowest rank that has a RunEnd. For example, with 4 ranks where ranks 2 and 3 have one, the
  // result is 2.
  const int candidate = local ? rankIn(comm) : size;
  int first = size;
  MPI_Allreduce(&candidate, &first, 1, MPI_INT, MPI_MIN, comm);
  if (first == size) return;
  endJobWithRunEndFrom(comm, first, [&] { return *local; });
}

void endJobIfRankZeroFailed(MPI_Comm comm, bool failed, int status,
                            const std::function<void()>& report) {
  int flag = failed ? 1 : 0;
  // Only rank 0's flag counts; the broadcast overwrites the others'.
  MPI_Bcast(&flag, 1, MPI_INT, 0, comm);
  if (flag != 0) endJob(status, report);
}

void runOnRankZero(MPI_Comm comm, const std::function<void()>& work) {
  std::optional<RunEnd> end;
  if (rankIn(comm) == 0) {
    try {
      work();
    } catch (const RunEnd& thrown) {
      end = thrown;
    }
  }
  // The work runs on rank 0 alone, so a RunEnd it throws is shared with the other ranks as a flag
  // and a status.
  int status[2] = {end.has_value() ? 1 : 0, end.has_value() ? end->status : 0};
  MPI_Bcast(status, 2, MPI_INT, 0, comm);
  // The report lambda is called only on rank 0, the only rank where end holds a value.
  if (status[0] != 0) endJob(status[1], [&] { writeRunEnd(*end); });
}
