#include "mpi/RankMemoryCheck.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

#include <petscsys.h>

#include "base/RunEnd.h"
#include "mpi/RunEndOnAllRanks.h"
#include "runctl/MemoryCheck.h"
#include "runctl/MemoryLimit.h"
#include "runctl/RunMemoryEstimate.h"
#include "statespace/ChainShape.h"

namespace {

// The work vectors of a Krylov method as PETSc runs it: GMRES keeps one per
// step of its restart cycle (30 unless the options say otherwise) and a few
// more, BiCGStab a fixed few; the right-hand side, the residual tested at
// the end and the preconditioner's work vectors are counted with them.
int krylovVectors(Method method) {
  if (method == Method::Bicgstab) return 11;
  if (method != Method::Gmres) return 0;
  PetscInt restart = 30;
  PetscBool set = PETSC_FALSE;
  PetscOptionsGetInt(nullptr, nullptr, "-ksp_gmres_restart", &restart, &set);
  if (set && restart < 1) restart = 30;  // PETSc refuses it; estimate the default
  return static_cast<int>(std::min<PetscInt>(restart, 1 << 20)) + 6;
}

}  // namespace

void refuseDistributedRunThatCannotFit(MPI_Comm comm, const std::string& base, Method method,
                                       bool residual) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  // Rank 0 reads the files' shape and the override; every rank uses them.
  double figures[5] = {0, 0, 0, 0, 0};  // valid, states, entries, variables, ignored
  if (rank == 0) {
    const bool ignored = memoryLimitIgnored(std::getenv(kIgnoreMemoryLimitVariable));
    struct stat info;
    // A model with a marker file is refused by the loader, whatever its size.
    const bool marker = stat((base + ".det").c_str(), &info) == 0;
    const std::optional<ChainShape> shape =
        ignored || marker ? std::nullopt : measureChainShape(base);
    if (shape) {
      figures[0] = 1;
      figures[1] = static_cast<double>(shape->states);
      figures[2] = shape->entries;
      figures[3] = static_cast<double>(shape->variables);
    }
    figures[4] = ignored ? 1 : 0;
  }
  MPI_Bcast(figures, 5, MPI_DOUBLE, 0, comm);
  if (figures[0] == 0) return;

  ChainShape shape;
  shape.states = static_cast<long long>(figures[1]);
  shape.entries = figures[2];
  shape.variables = static_cast<long long>(figures[3]);
  // The processes of this job on this machine share its memory.
  MPI_Comm local;
  MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, rank, MPI_INFO_NULL, &local);
  int sharing = 1;
  MPI_Comm_size(local, &sharing);
  MPI_Comm_free(&local);

  DistributedSettings settings;
  settings.krylov_vectors = krylovVectors(method);
  settings.residual = residual;
  const MemoryEstimate estimate = estimateDistributedRank(shape, size, settings);
  const MemoryLimit limit = memoryLimit(processMemorySources(), sharing);
  std::optional<RunEnd> refusal;
  if (const std::optional<std::string> text =
          memoryRefusal("tarvex-iss-mpi", estimate.peak, limit, size > 1, sharing)) {
    refusal.emplace(stderr, *text, 1);
  }
  endJobAtFirstRunEnd(comm, refusal);
}
