#include "mpi/RunStop.h"

#include <cstdio>
#include <cstdlib>

#include <petscsys.h>

#include "runctl/RunEnd.h"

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
  std::fflush(stdout);
  std::fflush(stderr);
  PetscFinalize();
  if (rank == 0 && report) {
    try {
      report();
    } catch (const RunEnd& end) {
      std::fputs(end.text.c_str(), end.stream);
      std::fflush(end.stream);
      std::exit(end.status);
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

void endRunIfRankZeroFailed(MPI_Comm comm, bool failed, int status,
                            const std::function<void()>& report) {
  int flag = failed ? 1 : 0;
  MPI_Bcast(&flag, 1, MPI_INT, 0, comm);
  if (flag != 0) endRun(status, report);
}
