/*
 * Solves the long-run distribution of a chain that need not be irreducible. Rank 0 gathers the
 * whole transposed generator, drops absorbing exits, finds the long-run classes and decides
 * whether an ending chain is needed. Each part with two or more states is then spread back over
 * the ranks in bands, solved by the run's method and gathered to rank 0 as a normalised vector.
 * Rank 0 weights each class's vector by its probability and scatters the sum into x. The other
 * ranks learn the number of parts by broadcast and follow rank 0 part by part, so every collective
 * call is matched.
 */
#include "mpi/LongRunParts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <petscmat.h>

#include "solver/LongRunChains.h"

namespace {

MPI_Comm comm() { return PETSC_COMM_WORLD; }

// Messages of at most this many numbers, far inside MPI's int counts.
constexpr long long kPiece = 1LL << 26;
// Separate tags keep the streams apart. Messages with one tag between one pair of ranks arrive in
// send order, so in distributePart the entry total and the counts, both sent under kCountsTag,
// cannot swap.
constexpr int kCountsTag = 81;
constexpr int kFromTag = 82;
constexpr int kRatesTag = 83;
constexpr int kDiagonalTag = 84;

// Only int and double are defined, so any other element type fails at link time.
template <class T>
MPI_Datatype mpiType();
template <>
MPI_Datatype mpiType<int>() {
  return MPI_INT;
}
template <>
MPI_Datatype mpiType<double>() {
  return MPI_DOUBLE;
}

// Sender and receiver step through the same count in the same pieces. For example, 2^27+5 numbers
// go as pieces of 2^26, 2^26 and 5, and a count of 0 sends nothing.
template <class T>
void sendInPieces(const T* data, long long count, int to, int tag) {
  for (long long done = 0; done < count; done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, count - done));
    MPI_Send(data + done, piece, mpiType<T>(), to, tag, comm());
  }
}

template <class T>
void receiveInPieces(T* data, long long count, int from, int tag) {
  for (long long done = 0; done < count; done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, count - done));
    MPI_Recv(data + done, piece, mpiType<T>(), from, tag, comm(), MPI_STATUS_IGNORE);
  }
}

std::size_t at(std::int64_t index) { return static_cast<std::size_t>(index); }

// Rows lo .. hi-1 of Qᵀ: each state's transitions in, as counts, from-states
// and rates.
struct Rows {
  std::vector<int> counts;
  std::vector<int> from;
  std::vector<double> rates;
};

// Collective: the whole chain's transitions by target state, on rank 0.
RatedColumns gatherOnRankZero(Mat m) {
  // Each rank reads its rows of Qᵀ and keeps the count, from-states and rates of each. Rank 0 then
  // receives the bands in rank order, so the entries lie in row order, and it turns the counts
  // into offsets with a prefix sum.
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm(), &rank);
  MPI_Comm_size(comm(), &size);
  PetscInt n = 0;
  MatGetSize(m, &n, nullptr);
  const PetscInt* ranges = nullptr;
  MatGetOwnershipRanges(m, &ranges);
  PetscInt lo = 0;
  PetscInt hi = 0;
  MatGetOwnershipRange(m, &lo, &hi);
  Rows mine;
  mine.counts.assign(static_cast<std::size_t>(hi - lo), 0);
  for (PetscInt i = lo; i < hi; ++i) {
    PetscInt count = 0;
    const PetscInt* columns = nullptr;
    const PetscScalar* values = nullptr;
    MatGetRow(m, i, &count, &columns, &values);
    for (PetscInt k = 0; k < count; ++k) {
      // Only real transitions enter the graph; the diagonal and zero rates are dropped.
      if (columns[k] == i || values[k] == 0) continue;
      mine.from.push_back(static_cast<int>(columns[k]));
      mine.rates.push_back(PetscRealPart(values[k]));
      ++mine.counts[static_cast<std::size_t>(i - lo)];
    }
    MatRestoreRow(m, i, &count, &columns, &values);
  }
  const long long entries = static_cast<long long>(mine.from.size());
  std::vector<long long> totals(static_cast<std::size_t>(size), 0);
  // Rank 0 needs every rank's entry total to size its arrays before any receive.
  MPI_Gather(&entries, 1, MPI_LONG_LONG, totals.data(), 1, MPI_LONG_LONG, 0, comm());
  RatedColumns chain;
  if (rank != 0) {
    // Sent in the same order as rank 0 receives them: counts, from-states, rates.
    sendInPieces(mine.counts.data(), hi - lo, 0, kCountsTag);
    sendInPieces(mine.from.data(), entries, 0, kFromTag);
    sendInPieces(mine.rates.data(), entries, 0, kRatesTag);
    return chain;
  }
  long long all = 0;
  for (const long long t : totals) all += t;
  PredecessorLists& g = chain.graph;
  g.offsets.assign(static_cast<std::size_t>(n) + 1, 0);
  g.predecessors.resize(at(all));
  chain.rates.resize(at(all));
  // offsets[i+1] holds row i's count until the prefix sum; rank 0's band starts at row 0.
  std::copy(mine.counts.begin(), mine.counts.end(), g.offsets.begin() + 1);
  std::copy(mine.from.begin(), mine.from.end(), g.predecessors.begin());
  std::copy(mine.rates.begin(), mine.rates.end(), chain.rates.begin());
  long long placed = entries;
  // Frees rank 0's copy before the other bands arrive.
  mine = Rows{};
  std::vector<int> counts;
  for (int r = 1; r < size; ++r) {
    counts.resize(static_cast<std::size_t>(ranges[r + 1] - ranges[r]));
    receiveInPieces(counts.data(), ranges[r + 1] - ranges[r], r, kCountsTag);
    std::copy(counts.begin(), counts.end(), g.offsets.begin() + ranges[r] + 1);
    // placed is where the next band's entries start, right after everything already received.
    receiveInPieces(g.predecessors.data() + placed, totals[at(r)], r, kFromTag);
    receiveInPieces(chain.rates.data() + placed, totals[at(r)], r, kRatesTag);
    placed += totals[at(r)];
  }
  // Prefix sum: counts 2, 0, 3 become offsets 0, 2, 2, 5.
  for (PetscInt i = 0; i < n; ++i) g.offsets[at(i) + 1] += g.offsets[at(i)];
  return chain;
}

// The fewest states a rank takes of a part. Between bands gs is Jacobi, which
// swings for ever on a pair of states split over two ranks: a small part
// stays whole on rank 0 and is swept by Gauss-Seidel, as the sequential
// solver sweeps it; a large one is spread over as many ranks as it fills.
constexpr PetscInt kSmallestBand = PetscInt{1} << 14;

// Equal bands of `states` states over the first ranks that get at least
// kSmallestBand each (rank 0 alone for a small part); the others get none.
std::vector<PetscInt> bandStarts(PetscInt states, int size) {
  // For 50000 states on 4 ranks, 50000/16384 is 3, so 3 ranks are used and the fourth gets none;
  // for 1000 states rank 0 takes them all.
  const PetscInt used =
      std::max<PetscInt>(1, std::min<PetscInt>(size, states / kSmallestBand));
  std::vector<PetscInt> starts(static_cast<std::size_t>(size) + 1, 0);
  for (int r = 0; r < size; ++r) {
    // The remainder goes one state at a time to the first ranks: 50000 over 3 gives 16667, 16667,
    // 16666.
    const PetscInt share = r < used ? states / used + (r < states % used ? 1 : 0) : 0;
    starts[at(r) + 1] = starts[at(r)] + share;
  }
  return starts;
}

// Collective: a part's transposed generator, spread over the ranks in equal
// bands from rank 0's copy (`sub` is read on rank 0 only; `states` on all).
GeneratorMatrix distributePart(const SubChain& sub, PetscInt states, bool with_diagonal) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm(), &rank);
  MPI_Comm_size(comm(), &size);
  const std::vector<PetscInt> starts = bandStarts(states, size);
  const PetscInt lo = starts[at(rank)];
  const PetscInt hi = starts[at(rank) + 1];

  // This rank's rows: the counts, the from-states and rates, and the diagonal.
  std::vector<int> counts(static_cast<std::size_t>(hi - lo));
  std::vector<int> from;
  std::vector<double> rates;
  std::vector<double> diagonal(static_cast<std::size_t>(hi - lo));
  // Only rank 0 holds the part. Each entry takes its rate off its from-state, so q_jj is minus
  // state j's outflow within the part.
  if (rank == 0) {
    std::vector<double> all_diagonal(static_cast<std::size_t>(states), 0.0);
    for (std::size_t e = 0; e < sub.rows.size(); ++e) all_diagonal[at(sub.rows[e])] -= sub.rates[e];
    std::vector<int> all_counts(static_cast<std::size_t>(states));
    for (PetscInt j = 0; j < states; ++j) {
      all_counts[at(j)] = static_cast<int>(sub.offsets[at(j) + 1] - sub.offsets[at(j)]);
    }
    for (int r = 1; r < size; ++r) {
      const PetscInt first = starts[at(r)];
      const PetscInt stop = starts[at(r) + 1];
      const std::int64_t begin = sub.offsets[at(first)];
      const long long entries = sub.offsets[at(stop)] - begin;
      // The entry total goes first so the receiver can size its from-states and rates.
      MPI_Send(&entries, 1, MPI_LONG_LONG, r, kCountsTag, comm());
      sendInPieces(all_counts.data() + first, stop - first, r, kCountsTag);
      sendInPieces(sub.rows.data() + begin, entries, r, kFromTag);
      sendInPieces(sub.rates.data() + begin, entries, r, kRatesTag);
      sendInPieces(all_diagonal.data() + first, stop - first, r, kDiagonalTag);
    }
    // starts[0] is 0, so rank 0 keeps the first band of the part.
    std::copy(all_counts.begin() + lo, all_counts.begin() + hi, counts.begin());
    from.assign(sub.rows.begin() + sub.offsets[at(lo)], sub.rows.begin() + sub.offsets[at(hi)]);
    rates.assign(sub.rates.begin() + sub.offsets[at(lo)],
                 sub.rates.begin() + sub.offsets[at(hi)]);
    std::copy(all_diagonal.begin() + lo, all_diagonal.begin() + hi, diagonal.begin());
  } else {
    long long entries = 0;
    MPI_Recv(&entries, 1, MPI_LONG_LONG, 0, kCountsTag, comm(), MPI_STATUS_IGNORE);
    from.resize(at(entries));
    rates.resize(at(entries));
    receiveInPieces(counts.data(), hi - lo, 0, kCountsTag);
    receiveInPieces(from.data(), entries, 0, kFromTag);
    receiveInPieces(rates.data(), entries, 0, kRatesTag);
    receiveInPieces(diagonal.data(), hi - lo, 0, kDiagonalTag);
  }

  const PetscInt rows = hi - lo;
  // With the diagonal, each row starts with one slot counted for q_ii.
  std::vector<PetscInt> d_nnz(static_cast<std::size_t>(rows), with_diagonal ? 1 : 0);
  std::vector<PetscInt> o_nnz(static_cast<std::size_t>(rows), 0);
  {
    std::size_t e = 0;
    for (PetscInt i = 0; i < rows; ++i) {
      for (int k = 0; k < counts[at(i)]; ++k, ++e) {
        const PetscInt j = from[e];
        // A from-state inside the band falls in the diagonal block, any other in the off-diagonal
        // block.
        ++(j >= lo && j < hi ? d_nnz : o_nnz)[at(i)];
      }
      // Clamped to the block widths, as in the whole-chain assembly.
      d_nnz[at(i)] = std::min(d_nnz[at(i)], rows);
      o_nnz[at(i)] = std::min(o_nnz[at(i)], states - rows);
    }
  }
  GeneratorMatrix g;
  MatCreate(comm(), &g.matrix);
  MatSetSizes(g.matrix, rows, rows, states, states);
  MatSetType(g.matrix, MATAIJ);
  MatSeqAIJSetPreallocation(g.matrix, 0, d_nnz.data());
  MatMPIAIJSetPreallocation(g.matrix, 0, d_nnz.data(), 0, o_nnz.data());
  // Point-wise relaxation, as for the whole chain.
  MatSetOption(g.matrix, MAT_USE_INODES, PETSC_FALSE);
  std::vector<PetscInt> columns;
  std::vector<PetscScalar> values;
  std::size_t e = 0;
  for (PetscInt i = 0; i < rows; ++i) {
    const PetscInt row = lo + i;
    columns.clear();
    values.clear();
    for (int k = 0; k < counts[at(i)]; ++k, ++e) {
      columns.push_back(from[e]);
      values.push_back(rates[e]);
    }
    if (with_diagonal) {
      columns.push_back(row);
      values.push_back(diagonal[at(i)]);
    }
    if (!columns.empty()) {
      // The part is stored by target state, so a whole row of Qᵀ is set at once.
      MatSetValues(g.matrix, 1, &row, static_cast<PetscInt>(columns.size()), columns.data(),
                   values.data(), ADD_VALUES);
    }
  }
  MatAssemblyBegin(g.matrix, MAT_FINAL_ASSEMBLY);
  MatAssemblyEnd(g.matrix, MAT_FINAL_ASSEMBLY);
  // Same row layout as the matrix, for the methods that read q_ii from it.
  VecCreateMPI(comm(), rows, states, &g.diagonal);
  PetscScalar* d = nullptr;
  VecGetArray(g.diagonal, &d);
  for (PetscInt i = 0; i < rows; ++i) d[i] = diagonal[at(i)];
  VecRestoreArray(g.diagonal, &d);
  // Entries plus states, the same count the whole-chain assembly reports.
  long long local_nonzero = static_cast<long long>(from.size());
  MPI_Allreduce(&local_nonzero, &g.nonzero, 1, MPI_LONG_LONG, MPI_SUM, comm());
  g.nonzero += states;
  return g;
}

// Collective: one part solved by the run's method; rank 0's `vector`
// receives its normalised steady state. `pinned` is a state that every
// state of the part reaches (for the Krylov methods).
PartOutcome solvePart(const SubChain& sub, PetscInt pinned, Method method,
                      const IterationSettings& settings, std::vector<double>& vector) {
  int rank = 0;
  MPI_Comm_rank(comm(), &rank);
  // Only rank 0 knows the part's size; the broadcast lets every rank compute the same bands.
  PetscInt states = rank == 0 ? sub.states : 0;
  MPI_Bcast(&states, 1, MPIU_INT, 0, comm());
  MPI_Bcast(&pinned, 1, MPIU_INT, 0, comm());
  // Jacobi gets only the off-diagonal rates, the other methods q_ii as well.
  GeneratorMatrix g = distributePart(sub, states, method != Method::Jacobi);
  Vec x;
  MatCreateVecs(g.matrix, &x, nullptr);
  MethodResult result;
  switch (method) {
    case Method::Jacobi:
      result = runJacobi(g, x, settings);
      break;
    case Method::GaussSeidel:
      result = runGaussSeidel(g, x, settings);
      break;
    case Method::Gmres:
    case Method::Bicgstab:
      result = runKrylov(g, method, x, settings, pinned);
      break;
  }
  // The matrix is no longer needed once the method has run; x outlives it.
  destroyGeneratorMatrix(g);
  VecScatter to_zero;
  Vec whole;
  // The gathered vector has all states on rank 0 and length 0 on the other ranks.
  VecScatterCreateToZero(x, &to_zero, &whole);
  VecScatterBegin(to_zero, x, whole, INSERT_VALUES, SCATTER_FORWARD);
  VecScatterEnd(to_zero, x, whole, INSERT_VALUES, SCATTER_FORWARD);
  if (rank == 0) {
    const PetscScalar* a = nullptr;
    VecGetArrayRead(whole, &a);
    vector.assign(a, a + states);
    VecRestoreArrayRead(whole, &a);
  }
  VecScatterDestroy(&to_zero);
  VecDestroy(&whole);
  VecDestroy(&x);
  PartOutcome part;
  part.iterations = result.iterations;
  part.last_measure = methodMeasure(result, method);
  part.outcome = methodOutcome(result, method, settings.accuracy);
  return part;
}

}  // namespace

void solveLongRunDistributed(const GeneratorMatrix& g, int initial, Method method,
                             const IterationSettings& settings, Vec x, LongRunSummary& summary) {
  int rank = 0;
  MPI_Comm_rank(comm(), &rank);
  PetscInt n = 0;
  VecGetSize(x, &n);
  // Every rank contributes its rows; only rank 0 receives the chain.
  RatedColumns chain = gatherOnRankZero(g.matrix);
  LongRunClasses classes;
  std::vector<double> probabilities;
  // The parts in order: the ending chain when needed, then each reached
  // class of two or more states.
  int parts = 0;
  bool ending = false;
  if (rank == 0) {
    dropAbsorbingExits(static_cast<int>(n), chain);
    classes = findLongRunClasses(static_cast<int>(n), chain, initial);
    summary.initial = initial;
    summary.found = classes.found;
    summary.transient = static_cast<int>(classes.transient.size());
    summary.initial_class = classes.initial_class;
    ending = needsEndingChain(classes);
    parts = ending ? 1 : 0;
    for (const std::vector<int>& members : classes.members) parts += members.size() > 1 ? 1 : 0;
    probabilities.assign(classes.reached.size(), 0.0);
    // Without an ending chain the first reached class takes all the probability; with one,
    // endingProbabilities replaces this below.
    probabilities[0] = 1.0;
  }
  int flags[2] = {parts, ending ? 1 : 0};
  // Only rank 0 counted the parts; the broadcast makes every rank call solvePart the same number
  // of times.
  MPI_Bcast(flags, 2, MPI_INT, 0, comm());
  parts = flags[0];
  ending = flags[1] != 0;

  std::vector<double> vector;
  if (ending) {
    SubChain sub;
    PetscInt pinned = 0;
    if (rank == 0) {
      sub = endingChain(static_cast<int>(n), chain, classes);
      pinned = endingChainInitial(classes);
    }
    // Set on every rank, so the flag does not depend on rank 0's view.
    summary.ending_solved = true;
    summary.ending = solvePart(sub, pinned, method, settings, vector);
    if (rank == 0) probabilities = endingProbabilities(classes, vector.data());
    // The ending chain was counted among the parts, so one fewer class is left to solve.
    --parts;
  }

  std::vector<double> pi;
  std::vector<int> scratch;
  std::size_t next_class = 0;
  if (rank == 0) {
    pi.assign(static_cast<std::size_t>(n), 0.0);
    // Work array for classChain, n entries, reused from one class to the next.
    scratch.assign(static_cast<std::size_t>(n), -1);
  }
  // Rank 0 walks the reached classes; the others follow it part by part.
  auto placeClass = [&](std::size_t k, const PartOutcome& part, const std::vector<double>& v) {
    ReachedClassReport report;
    report.size = classes.reached[k].size;
    report.first = classes.reached[k].first;
    report.probability = probabilities[k];
    report.part = part;
    const std::vector<int>& members = classes.members[k];
    for (std::size_t i = 0; i < members.size(); ++i) {
      // A member's share is the class probability times its normalised value: 0.25 and 0.4 give
      // 0.1.
      pi[at(members[i])] = probabilities[k] * v[i];
    }
    summary.classes.push_back(report);
  };
  const std::vector<double> alone(1, 1.0);  // a state never left holds all of its class
  for (int p = 0; p < parts; ++p) {
    SubChain sub;
    if (rank == 0) {
      // Classes with one state are placed without a solve. Because parts counts only larger
      // classes, this loop stops at the next class that needs one.
      while (classes.members[next_class].size() == 1) {
        placeClass(next_class, PartOutcome{}, alone);
        ++next_class;
      }
      sub = classChain(chain, classes.members[next_class], scratch);
    }
    // The other ranks pass an empty sub, since solvePart reads it on rank 0 only.
    const PartOutcome part = solvePart(sub, 0, method, settings, vector);
    if (rank == 0) {
      placeClass(next_class, part, vector);
      ++next_class;
    }
  }
  if (rank == 0) {
    // Classes with one state that come after the last solved class.
    for (; next_class < classes.reached.size(); ++next_class) {
      placeClass(next_class, PartOutcome{}, alone);
    }
  }

  // The weighted sum, from rank 0 into the chain's distributed vector.
  VecScatter to_zero;
  Vec whole;
  VecScatterCreateToZero(x, &to_zero, &whole);
  if (rank == 0) {
    PetscScalar* a = nullptr;
    VecGetArray(whole, &a);
    std::copy(pi.begin(), pi.end(), a);
    VecRestoreArray(whole, &a);
  }
  // The reverse scatter spreads rank 0's full vector into the bands of x.
  VecScatterBegin(to_zero, whole, x, INSERT_VALUES, SCATTER_REVERSE);
  VecScatterEnd(to_zero, whole, x, INSERT_VALUES, SCATTER_REVERSE);
  VecScatterDestroy(&to_zero);
  VecDestroy(&whole);
}
