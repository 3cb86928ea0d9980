/*
 * Collective ways to end a run. firstFailure agrees on one failure code, endRun finishes every
 * rank after rank 0 has reported, and runOnRankZero turns a RunEnd thrown on rank 0 into that same
 * collective end. Every rank must make the same calls in the same order, or one rank would wait in
 * a broadcast that the others never reach.
 */
#include "mpi/RunStop.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <petscsys.h>

#include "mpi/PetscFileOptions.h"
#include "report/StagedOutput.h"

int firstFailure(MPI_Comm comm, int local_failure) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  int size = 1;
  MPI_Comm_size(comm, &size);
  // The lowest failing rank, then its code.
  int candidate = local_failure != 0 ? rank : size;
  int first = size;
  // Each rank offers its own rank if it failed and size if not, so the minimum is the lowest
  // failing rank. With size 4 and failures on ranks 1 and 3, the candidates 4, 1, 4, 3 give 1, and
  // rank 1 then broadcasts its code. With no failure every rank sees size and skips the broadcast
  // together.
  MPI_Allreduce(&candidate, &first, 1, MPI_INT, MPI_MIN, comm);
  if (first == size) return 0;
  int code = local_failure;
  MPI_Bcast(&code, 1, MPI_INT, first, comm);
  return code;
}

void endRun(int status, const std::function<void()>& report) {
  int rank = 0;
  MPI_Comm_rank(PETSC_COMM_WORLD, &rank);
  if (rank == 0 && report) report();
  discardStagedOutputs();
  // Every stream still open; the report may have closed standard output.
  std::fflush(nullptr);
  MPI_Barrier(PETSC_COMM_WORLD);
  // A refused run writes nothing, and PETSc writes its logs as it shuts down.
  if (status != 0) forgetPetscOptionFiles();
  PetscFinalize();
  std::exit(status);
}

void writeRunEnd(const RunEnd& end) {
  std::fwrite(end.text.data(), 1, end.text.size(), end.stream);
  std::fflush(end.stream);
  if (end.stream != stderr) std::fclose(end.stream);
}

void endRunIfRankZeroFailed(MPI_Comm comm, bool failed, int status,
                            const std::function<void()>& report) {
  int flag = failed ? 1 : 0;
  MPI_Bcast(&flag, 1, MPI_INT, 0, comm);
  if (flag != 0) endRun(status, report);
}

void runOnRankZero(MPI_Comm comm, const std::function<void()>& work) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  std::optional<RunEnd> end;
  if (rank == 0) {
    try {
      work();
    } catch (const RunEnd& thrown) {
      end = thrown;
    }
  }
  int status[2] = {end.has_value() ? 1 : 0, end.has_value() ? end->status : 0};
  MPI_Bcast(status, 2, MPI_INT, 0, comm);
  // Only rank 0 runs the report, so the empty `end` on the other ranks is never dereferenced. The
  // flag travels apart from the status so that a thrown RunEnd is told from none, whatever its
  // status.
  if (status[0] != 0) endRun(status[1], [&] { writeRunEnd(*end); });
}
