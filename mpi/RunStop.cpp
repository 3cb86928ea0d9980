#include "mpi/RunStop.h"

#include <cstdio>
#include <cstdlib>

#include <petscsys.h>


int firstFailure(MPI_Comm comm, int local_failure) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  int size = 1;
  MPI_Comm_size(comm, &size);
  // The lowest failing rank, then its code.
  int candidate = local_failure != 0 ? rank : size;
  int first = size;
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
  // Every stream still open; the report may have closed standard output.
  std::fflush(nullptr);
  MPI_Barrier(PETSC_COMM_WORLD);
  PetscFinalize();
  std::exit(status);
}

void writeFatalError(FILE* out, const char* message) {
  std::fprintf(out, "%s\n", message);
  std::fputs("fatal_error: program is being terminated\n", out);
  std::fflush(out);
  std::fclose(out);
}

void endRunIfRankZeroFailed(MPI_Comm comm, bool failed, int status,
                            const std::function<void()>& report) {
  int flag = failed ? 1 : 0;
  MPI_Bcast(&flag, 1, MPI_INT, 0, comm);
  if (flag != 0) endRun(status, report);
}
