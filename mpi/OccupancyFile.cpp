#include "mpi/OccupancyFile.h"

#include <algorithm>
#include <vector>

#include "solver/SolveReport.h"

namespace {
constexpr PetscInt kPiece = PetscInt{1} << 16;
constexpr int kTag = 41;
}  // namespace

void writeOccupancyFile(FILE* file, Vec x) {
  MPI_Comm comm = PETSC_COMM_WORLD;
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  PetscInt n = 0;
  PetscInt m = 0;
  VecGetSize(x, &n);
  VecGetLocalSize(x, &m);
  const PetscInt* ranges;
  VecGetOwnershipRanges(x, &ranges);
  const PetscScalar* a;
  VecGetArrayRead(x, &a);
  if (rank == 0) {
    writeOccupancyHeader(file, static_cast<int>(n));
    writeOccupancyLines(file, 0, a, m);
    std::vector<double> piece(static_cast<std::size_t>(kPiece));
    for (int r = 1; r < size; ++r) {
      for (PetscInt at = ranges[r]; at < ranges[r + 1]; at += kPiece) {
        const PetscInt count = std::min(kPiece, ranges[r + 1] - at);
        MPI_Recv(piece.data(), static_cast<int>(count), MPI_DOUBLE, r, kTag, comm,
                 MPI_STATUS_IGNORE);
        writeOccupancyLines(file, at, piece.data(), count);
      }
    }
  } else {
    for (PetscInt at = 0; at < m; at += kPiece) {
      const PetscInt count = std::min(kPiece, m - at);
      MPI_Send(a + at, static_cast<int>(count), MPI_DOUBLE, 0, kTag, comm);
    }
  }
  VecRestoreArrayRead(x, &a);
}
