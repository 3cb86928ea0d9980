#include "mpi/DistributedRewards.h"

#include "mpi/DistributionChain.h"
#include "mpi/PVNameLevel.h"
#include "mpi/RunEndOnAllRanks.h"
#include "pv/DistinctValues.h"
#include "report/RunProgress.h"
#include "pv/VariableReport.h"
#include "report/SolverDBInfo.h"

namespace {

// The steady-state measure has no time.
constexpr double kNoTime = -1.0;

MPI_Comm comm() { return PETSC_COMM_WORLD; }

}  // namespace

void evaluateRewards(const VarShare& rewards, Vec x, const std::vector<int>& selected,
                     const RewardOutput& out) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm(), &rank);
  MPI_Comm_size(comm(), &size);
  PetscInt m = 0;
  VecGetLocalSize(x, &m);
  const PetscScalar* p;
  VecGetArrayRead(x, &p);
  if (rank == 0) initPV(db_entity, out.exp_index, out.names, out.run.experiment.c_str(), 0, 0);
  const VariableReport report(out.run, out.results, out.csv, kNoTime, kNoTime, out.exp_index);

  std::vector<double> partial_sums(2 * static_cast<std::size_t>(size));
  DistinctValues distinct;
  for (std::size_t k = 0; k < selected.size(); ++k) {
    const int pv = selected[k];
    runProgress().variable(static_cast<int>(k) + 1, static_cast<int>(selected.size()));
    const double* v = rewards.values.data() + static_cast<std::size_t>(pv) * m;
    double moments[2] = {0, 0};
    for (PetscInt s = 0; s < m; ++s) {
      const double weighted = p[s] * v[s];
      moments[0] += weighted;
      moments[1] += v[s] * weighted;
    }
    // Partial sums are added on rank 0 in rank order, the same way every run.
    MPI_Gather(moments, 2, MPI_DOUBLE, partial_sums.data(), 2, MPI_DOUBLE, 0, comm());
    VariableResult result;
    const char* pv_name = "";
    if (rank == 0) {
      double second_moment = 0;
      for (int r = 0; r < size; ++r) {
        result.mean += partial_sums[2 * static_cast<std::size_t>(r)];
        second_moment += partial_sums[2 * static_cast<std::size_t>(r) + 1];
      }
      result.variance = second_moment - result.mean * result.mean;
      pv_name = out.names->getPVName(pv);
      report.head(pv_name);
      report.numbers(pv_name, result.mean, result.variance);
    }

    const std::vector<ValueProbability> values =
        distributionOnRankZero(comm(), v, p, static_cast<std::size_t>(m), distinct);
    if (rank == 0) {
      distributionPoints(static_cast<int>(values.size()), values.data(), out.complementary,
                         result);
    }
    // Rank 0 writes the plot files under temporary names, renamed at the
    // run's normal end; when one cannot be created or written, every rank
    // ends the run and rank 0 reports it as the plot writer does.
    runOnRankZero(comm(), [&] { report.files(pv, pv_name, out.complementary, result); });
    if (rank == 0 && out.summaries != nullptr) {
      out.summaries->push_back(exportSummary(pv_name, result));
    }
  }
  VecRestoreArrayRead(x, &p);
}
