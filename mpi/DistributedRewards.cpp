#include "mpi/DistributedRewards.h"

#include <algorithm>

#include "mpi/PVNameLevel.h"
#include "mpi/RunEndOnAllRanks.h"
#include "report/RunProgress.h"
#include "pv/DSort.h"
#include "pv/VariableReport.h"
#include "report/SolverDBInfo.h"

namespace {

// Points (value, probability) per message.
constexpr int kPiecePoints = 1 << 16;
constexpr int kTag = 43;

// The steady-state measure has no time.
constexpr double kNoTime = -1.0;

MPI_Comm comm() { return PETSC_COMM_WORLD; }

// The sorted values of this rank's band with equal values merged.
std::vector<double> localDistribution(const double* values, const double* probabilities,
                                      PetscInt m) {
  std::vector<double> v(values, values + m);
  std::vector<double> p(probabilities, probabilities + m);
  dsort(static_cast<unsigned long>(m), v.data(), p.data());
  std::vector<double> list;
  for (PetscInt i = 0; i < m; ++i) {
    if (!list.empty() && list[list.size() - 2] == v[i]) {
      list.back() += p[i];
    } else {
      list.push_back(v[i]);
      list.push_back(p[i]);
    }
  }
  return list;
}

// One rank's list as rank 0 reads it, a piece at a time.
struct Source {
  int rank = 0;
  std::vector<double> piece;
  std::size_t at = 0;       // next pair in `piece`
  bool last_piece = false;  // a piece shorter than kPiecePoints ends the list

  bool exhausted() const { return at >= piece.size() && last_piece; }

  void receive() {
    piece.resize(2 * static_cast<std::size_t>(kPiecePoints));
    MPI_Status status;
    MPI_Recv(piece.data(), 2 * kPiecePoints, MPI_DOUBLE, rank, kTag, comm(), &status);
    int count = 0;
    MPI_Get_count(&status, MPI_DOUBLE, &count);
    piece.resize(static_cast<std::size_t>(count));
    at = 0;
    last_piece = count < 2 * kPiecePoints;
  }

  // True when a pair is ready at `at`.
  bool ready() {
    while (at >= piece.size() && !last_piece) receive();
    return at < piece.size();
  }
};

}  // namespace

std::vector<double> mergeDistributionOnRankZero(const std::vector<double>& local) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm(), &rank);
  MPI_Comm_size(comm(), &size);
  if (rank != 0) {
    // Pieces of exactly kPiecePoints pairs, then a shorter (maybe empty) one.
    const std::size_t piece = 2 * static_cast<std::size_t>(kPiecePoints);
    std::size_t at = 0;
    for (;;) {
      const std::size_t count = std::min(piece, local.size() - at);
      MPI_Send(local.data() + at, static_cast<int>(count), MPI_DOUBLE, 0, kTag, comm());
      at += count;
      if (count < piece) break;
    }
    return {};
  }
  std::vector<Source> sources(static_cast<std::size_t>(size));
  sources[0].piece = local;
  sources[0].last_piece = true;
  for (int r = 1; r < size; ++r) sources[static_cast<std::size_t>(r)].rank = r;
  std::vector<double> merged;
  for (;;) {
    // The smallest next value; among equal ones the lowest rank goes first.
    Source* next = nullptr;
    for (Source& s : sources) {
      if (!s.ready()) continue;
      if (next == nullptr || s.piece[s.at] < next->piece[next->at]) next = &s;
    }
    if (next == nullptr) break;
    const double value = next->piece[next->at];
    const double probability = next->piece[next->at + 1];
    next->at += 2;
    if (!merged.empty() && merged[merged.size() - 2] == value) {
      merged.back() += probability;
    } else {
      merged.push_back(value);
      merged.push_back(probability);
    }
  }
  return merged;
}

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

    const std::vector<double> merged = mergeDistributionOnRankZero(localDistribution(v, p, m));
    if (rank == 0) {
      const int k = static_cast<int>(merged.size() / 2);
      std::vector<SortPair> distinct(static_cast<std::size_t>(k));
      for (std::size_t i = 0; i < distinct.size(); ++i) {
        distinct[i] = {merged[2 * i], merged[2 * i + 1]};
      }
      distributionPoints(k, distinct.data(), out.complementary, result);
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
