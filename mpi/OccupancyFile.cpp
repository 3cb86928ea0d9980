/*
 * Writes a distributed PETSc vector line by line into rank 0's occupancy or vector file. Rank 0
 * writes its own band first, then receives each other rank's band in rank order, in pieces of at
 * most kPiece values, so the lines come out in state order. Each piece is handed to the writer
 * with the state number of its first value, which comes from the vector's ownership ranges.
 */
#include "mpi/OccupancyFile.h"

#include <algorithm>
#include <vector>

#include "report/VectorFile.h"
#include "solver/SolveReport.h"

namespace {
// 65536 values per message bounds rank 0's receive buffer and keeps each count within MPI's int.
constexpr PetscInt kPiece = PetscInt{1} << 16;
constexpr int kTag = 41;

// Hands every component of x to `write` on rank 0, in state order, as
// (first state, values, count); the other ranks send their bands piece by
// piece.
template <typename Write>
void streamToRankZero(Vec x, Write write) {
  MPI_Comm comm = PETSC_COMM_WORLD;
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  PetscInt m = 0;
  VecGetLocalSize(x, &m);
  const PetscInt* ranges;
  VecGetOwnershipRanges(x, &ranges);
  const PetscScalar* a;
  VecGetArrayRead(x, &a);
  if (rank == 0) {
    // Rank 0's own band starts at state 0, so it is written straight from the local array.
    write(0, a, m);
    std::vector<double> piece(static_cast<std::size_t>(kPiece));
    for (int r = 1; r < size; ++r) {
      // Rank r's band is [ranges[r], ranges[r+1]); it is cut with the same step as the sender cuts
      // it from 0, so each receive matches one send of equal count.
      for (PetscInt at = ranges[r]; at < ranges[r + 1]; at += kPiece) {
        const PetscInt count = std::min(kPiece, ranges[r + 1] - at);
        MPI_Recv(piece.data(), static_cast<int>(count), MPI_DOUBLE, r, kTag, comm,
                 MPI_STATUS_IGNORE);
        write(at, piece.data(), count);
      }
    }
  } else {
    for (PetscInt at = 0; at < m; at += kPiece) {
      const PetscInt count = std::min(kPiece, m - at);
      // The sends block until rank 0 reaches this rank, so the ranks feed rank 0 one after
      // another.
      MPI_Send(a + at, static_cast<int>(count), MPI_DOUBLE, 0, kTag, comm);
    }
  }
  VecRestoreArrayRead(x, &a);
}

}  // namespace

void writeOccupancyFile(FILE* file, Vec x) {
  int rank = 0;
  MPI_Comm_rank(PETSC_COMM_WORLD, &rank);
  // Only rank 0 knows the file, so only it writes the header, before any lines arrive.
  if (rank == 0) {
    PetscInt n = 0;
    VecGetSize(x, &n);
    writeOccupancyHeader(file, static_cast<int>(n));
  }
  streamToRankZero(x, [file](PetscInt first, const double* values, PetscInt count) {
    writeOccupancyLines(file, first, values, count);
  });
}

void writeVectorFile(FILE* file, Vec x) {
  streamToRankZero(x, [file](PetscInt first, const double* values, PetscInt count) {
    writeVectorLines(file, first, values, count);
  });
}
