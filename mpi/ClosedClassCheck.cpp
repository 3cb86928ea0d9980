/*
 * Decides the closed classes of a chain whose rows are spread over the ranks in contiguous bands.
 * checkClosedClasses first runs a backward search from state 0, then from the last state, through
 * everyStateReaches. That search walks this rank's rows in place via LocalRows and hands the
 * states it finds on other ranks to their owners, round by round, until no rank finds anything
 * new. If neither search settles it, closedClassesOnRankZero sends every rank's predecessor counts
 * and lists to rank 0, which builds one predecessor graph and splits it there. findAbsorbingStates
 * counts the zero diagonal entries separately. Every exported function is collective over PETSc's
 * world communicator.
 */
#include "mpi/ClosedClassCheck.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "solver/ClosedClasses.h"
#include "solver/ReducibleChainMessage.h"

namespace {

// Every collective below runs on PETSc's world communicator, so all of its ranks must enter each
// exported function together.
MPI_Comm comm() { return PETSC_COMM_WORLD; }

// Which states each rank holds: contiguous bands, rank by rank.
struct Bands {
  // The starts array belongs to the matrix's layout, so a Bands must not outlive `m`.
  explicit Bands(Mat m) {
    MPI_Comm_rank(comm(), &rank);
    MPI_Comm_size(comm(), &size);
    MatGetSize(m, &states, nullptr);
    MatGetOwnershipRanges(m, &starts);
    lo = starts[rank];
    hi = starts[rank + 1];
  }
  int rank = 0;
  int size = 1;
  PetscInt states = 0;
  const PetscInt* starts = nullptr;  // size + 1 entries
  PetscInt lo = 0;                   // this rank's band: [lo, hi)
  PetscInt hi = 0;
};

// upper_bound finds the first band start greater than `state`, and the rank before it owns the
// state. With ranges {0,4,9,12}, state 4 lands on 9 at index 2, giving rank 1; state 3 lands at
// index 1, giving rank 0.
int ownerOf(const PetscInt* ranges, int size, PetscInt state) {
  return static_cast<int>(std::upper_bound(ranges, ranges + size + 1, state) - ranges) - 1;
}

// This rank's rows of the matrix in its own compressed form, read in place:
// the columns of its own states ("local", numbered from the band's start)
// and those of other ranks' states ("ghost", numbered into ghost_state).
class LocalRows {
 public:
  // A sequential matrix keeps `local` as the whole matrix with global column numbers. Those equal
  // the local numbers because its band starts at 0, and `ghost` stays null with `ghosts` 0.
  explicit LocalRows(Mat m) {
    PetscBool distributed = PETSC_FALSE;
    PetscObjectTypeCompare(reinterpret_cast<PetscObject>(m), MATMPIAIJ, &distributed);
    local = m;
    if (distributed) MatMPIAIJGetSeqAIJ(m, &local, &ghost, &ghost_state);
    open(local, local_start, local_column, local_rate);
    if (ghost != nullptr) {
      open(ghost, ghost_start, ghost_column, ghost_rate);
      // Column count of the compacted off-diagonal block, which is the number of entries in
      // ghost_state.
      MatGetSize(ghost, nullptr, &ghosts);
    }
  }
  // Hands the row arrays back. Copies are deleted so that this runs once per open, and the matrix
  // must stay unchanged while a LocalRows lives.
  ~LocalRows() {
    close(local, local_start, local_column, local_rate);
    if (ghost != nullptr) close(ghost, ghost_start, ghost_column, ghost_rate);
  }
  LocalRows(const LocalRows&) = delete;
  LocalRows& operator=(const LocalRows&) = delete;

  const PetscInt* local_start = nullptr;
  const PetscInt* local_column = nullptr;
  const PetscScalar* local_rate = nullptr;
  const PetscInt* ghost_start = nullptr;
  const PetscInt* ghost_column = nullptr;
  const PetscScalar* ghost_rate = nullptr;
  const PetscInt* ghost_state = nullptr;
  PetscInt ghosts = 0;

 private:
  // Shift 0 gives 0-based compressed rows: the entries of row v are k in [start[v], start[v+1]),
  // and rate[k] belongs with column[k].
  static void open(Mat part, const PetscInt*& start, const PetscInt*& column,
                   const PetscScalar*& rate) {
    PetscInt count = 0;
    PetscBool done = PETSC_FALSE;
    MatGetRowIJ(part, 0, PETSC_FALSE, PETSC_FALSE, &count, &start, &column, &done);
    MatSeqAIJGetArrayRead(part, &rate);
  }
  static void close(Mat part, const PetscInt*& start, const PetscInt*& column,
                    const PetscScalar*& rate) {
    PetscInt count = 0;
    PetscBool done = PETSC_FALSE;
    MatRestoreRowIJ(part, 0, PETSC_FALSE, PETSC_FALSE, &count, &start, &column, &done);
    MatSeqAIJRestoreArrayRead(part, &rate);
  }

  Mat local = nullptr;
  Mat ghost = nullptr;
};

// Messages of at most this many numbers, far inside MPI's int counts.
constexpr long long kPiece = 1LL << 26;
constexpr int kCountsTag = 71;
constexpr int kPredecessorsTag = 72;

// Sends consecutive slices of at most kPiece ints to rank 0. The receiver must use the same count
// so the slice boundaries match: 2^27+5 ints go as 2^26, 2^26 and 5. A count of 0 sends nothing.
void sendInPieces(const int* data, long long count, int tag) {
  for (long long done = 0; done < count; done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, count - done));
    MPI_Send(data + done, piece, MPI_INT, 0, tag, comm());
  }
}

void receiveInPieces(int* data, long long count, int from, int tag) {
  for (long long done = 0; done < count; done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, count - done));
    MPI_Recv(data + done, piece, MPI_INT, from, tag, comm(), MPI_STATUS_IGNORE);
  }
}

// The closed classes from the whole graph, on rank 0; empty elsewhere.
std::vector<ClosedClass> closedClassesOnRankZero(Mat m) {
  const Bands bands(m);
  const int rank = bands.rank;
  const int size = bands.size;
  const PetscInt n = bands.states;
  const PetscInt* const ranges = bands.starts;
  const PetscInt lo = bands.lo;
  const PetscInt hi = bands.hi;

  // This rank's rows as predecessor counts and lists, in state order.
  std::vector<int> counts(static_cast<std::size_t>(hi - lo), 0);
  std::vector<int> predecessors;
  {
    const LocalRows rows(m);
    for (PetscInt v = 0; v < hi - lo; ++v) {
      int& count = counts[static_cast<std::size_t>(v)];
      for (PetscInt k = rows.local_start[v]; k < rows.local_start[v + 1]; ++k) {
        // Diagonal entries and zero rates are no transitions. Local columns count from the band
        // start, so adding lo gives the global predecessor.
        if (rows.local_column[k] != v && rows.local_rate[k] != 0) {
          predecessors.push_back(static_cast<int>(lo + rows.local_column[k]));
          ++count;
        }
      }
      if (rows.ghosts == 0) continue;
      for (PetscInt k = rows.ghost_start[v]; k < rows.ghost_start[v + 1]; ++k) {
        if (rows.ghost_rate[k] != 0) {
          predecessors.push_back(static_cast<int>(rows.ghost_state[rows.ghost_column[k]]));
          ++count;
        }
      }
    }
  }
  const long long mine = static_cast<long long>(predecessors.size());
  std::vector<long long> totals(static_cast<std::size_t>(size), 0);
  // Rank 0 needs every rank's total before any list arrives, to size the whole predecessor array
  // once.
  MPI_Gather(&mine, 1, MPI_LONG_LONG, totals.data(), 1, MPI_LONG_LONG, 0, comm());
  if (rank != 0) {
    sendInPieces(counts.data(), hi - lo, kCountsTag);
    sendInPieces(predecessors.data(), mine, kPredecessorsTag);
    return {};
  }

  long long all = 0;
  for (const long long t : totals) all += t;
  PredecessorLists graph;
  graph.offsets.assign(static_cast<std::size_t>(n) + 1, 0);
  graph.predecessors.resize(static_cast<std::size_t>(all));
  // offsets[i+1] first holds state i's count; the prefix sum below turns counts into starts.
  // Counts {2,0,3} give {0,2,0,3}, then {0,2,2,5}.
  std::copy(counts.begin(), counts.end(), graph.offsets.begin() + 1);
  std::copy(predecessors.begin(), predecessors.end(), graph.predecessors.begin());
  // Frees rank 0's own list before the others arrive, so it is not held twice.
  std::vector<int>().swap(predecessors);
  long long placed = mine;
  // Bands ascend with the rank, so receiving in rank order appends each list right after the
  // previous one, matching the offsets.
  for (int r = 1; r < size; ++r) {
    counts.resize(static_cast<std::size_t>(ranges[r + 1] - ranges[r]));
    receiveInPieces(counts.data(), ranges[r + 1] - ranges[r], r, kCountsTag);
    std::copy(counts.begin(), counts.end(), graph.offsets.begin() + ranges[r] + 1);
    receiveInPieces(graph.predecessors.data() + placed, totals[static_cast<std::size_t>(r)], r,
                    kPredecessorsTag);
    placed += totals[static_cast<std::size_t>(r)];
  }
  for (PetscInt i = 0; i < n; ++i) graph.offsets[i + 1] += graph.offsets[i];
  return closedClasses(static_cast<int>(n), graph);
}

}  // namespace

// A state u is in row v when u has a transition into v, so following rows from the target collects
// exactly the states that reach it.
bool everyStateReaches(Mat m, PetscInt target) {
  const Bands bands(m);
  const int size = bands.size;
  const PetscInt n = bands.states;
  const PetscInt* const ranges = bands.starts;
  const PetscInt lo = bands.lo;
  const PetscInt hi = bands.hi;
  const LocalRows rows(m);

  std::vector<char> seen(static_cast<std::size_t>(hi - lo), 0);
  // Per ghost column (a state of another rank that this rank's rows name):
  // handed to its owner already. Each one travels at most once.
  std::vector<char> sent(static_cast<std::size_t>(rows.ghosts), 0);
  std::vector<PetscInt> queue;  // local numbers
  long long found = 0;
  auto reach = [&](PetscInt local) {
    char& mark = seen[static_cast<std::size_t>(local)];
    if (mark == 0) {
      mark = 1;
      queue.push_back(local);
      ++found;
    }
  };
  // Only the target's owner seeds the search; other ranks start with an empty queue and wait for
  // handed-over states.
  if (target >= lo && target < hi) reach(target - lo);

  // Each round follows this rank's rows as far as they lead, then hands the
  // states found on other ranks to their owners; it ends when a round finds
  // nothing new anywhere.
  std::vector<std::vector<PetscInt>> outgoing(static_cast<std::size_t>(size));
  std::vector<int> send_counts(static_cast<std::size_t>(size));
  std::vector<int> send_offsets(static_cast<std::size_t>(size));
  std::vector<int> receive_counts(static_cast<std::size_t>(size));
  std::vector<int> receive_offsets(static_cast<std::size_t>(size));
  std::vector<PetscInt> send;
  std::vector<PetscInt> received;
  for (;;) {
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const PetscInt v = queue[head];
      for (PetscInt k = rows.local_start[v]; k < rows.local_start[v + 1]; ++k) {
        if (rows.local_column[k] != v && rows.local_rate[k] != 0) reach(rows.local_column[k]);
      }
      if (rows.ghosts == 0) continue;
      for (PetscInt k = rows.ghost_start[v]; k < rows.ghost_start[v + 1]; ++k) {
        const PetscInt g = rows.ghost_column[k];
        if (rows.ghost_rate[k] != 0 && sent[static_cast<std::size_t>(g)] == 0) {
          sent[static_cast<std::size_t>(g)] = 1;
          // Ghost columns are compacted indices; ghost_state maps them to global states, and
          // ownerOf picks the destination rank.
          const PetscInt w = rows.ghost_state[g];
          outgoing[static_cast<std::size_t>(ownerOf(ranges, size, w))].push_back(w);
        }
      }
    }
    queue.clear();
    // A single rank has no ghost columns, so the one pass over the queue has already found
    // everything.
    if (size == 1) break;
    send.clear();
    for (int r = 0; r < size; ++r) {
      std::vector<PetscInt>& to = outgoing[static_cast<std::size_t>(r)];
      send_offsets[static_cast<std::size_t>(r)] = static_cast<int>(send.size());
      send_counts[static_cast<std::size_t>(r)] = static_cast<int>(to.size());
      send.insert(send.end(), to.begin(), to.end());
      to.clear();
    }
    // Counts go first so that each rank can size its receive buffer and compute offsets before the
    // variable-length exchange.
    MPI_Alltoall(send_counts.data(), 1, MPI_INT, receive_counts.data(), 1, MPI_INT, comm());
    int total = 0;
    for (int r = 0; r < size; ++r) {
      receive_offsets[static_cast<std::size_t>(r)] = total;
      total += receive_counts[static_cast<std::size_t>(r)];
    }
    received.resize(static_cast<std::size_t>(total));
    MPI_Alltoallv(send.data(), send_counts.data(), send_offsets.data(), MPIU_INT, received.data(),
                  receive_counts.data(), receive_offsets.data(), MPIU_INT, comm());
    // Received states lie in this rank's band. reach ignores those already seen, so the queue
    // holds only new states for the next round.
    for (const PetscInt s : received) reach(s - lo);
    const long long added = static_cast<long long>(queue.size());
    long long added_anywhere = 0;
    // The sum is the same on every rank, so all ranks leave the loop in the same round and no
    // collective is left unmatched.
    MPI_Allreduce(&added, &added_anywhere, 1, MPI_LONG_LONG, MPI_SUM, comm());
    if (added_anywhere == 0) break;
  }
  long long reached = 0;
  // found counts each local state at most once, so the sum equals n only when every state reaches
  // the target.
  MPI_Allreduce(&found, &reached, 1, MPI_LONG_LONG, MPI_SUM, comm());
  return reached == static_cast<long long>(n);
}

ClassCheck checkClosedClasses(Mat m) {
  PetscInt n = 0;
  MatGetSize(m, &n, nullptr);
  ClassCheck check;
  // Generators number transient start-up states first, so the last state is
  // the next best guess after the first.
  for (const PetscInt target : {PetscInt{0}, n - 1}) {
    // If every state reaches the target, the closed class that holds the target is the only one.
    if (everyStateReaches(m, target)) {
      check.reached_by_all = target;
      return check;
    }
  }
  const std::vector<ClosedClass> classes = closedClassesOnRankZero(m);
  int count = static_cast<int>(classes.size());
  // Only rank 0 holds the classes, so the count goes out first for the other ranks to size
  // `sizes`.
  MPI_Bcast(&count, 1, MPI_INT, 0, comm());
  std::vector<int> sizes(static_cast<std::size_t>(count));
  int first = 0;
  for (std::size_t c = 0; c < classes.size(); ++c) sizes[c] = classes[c].size;
  if (!classes.empty()) first = classes.front().first;
  MPI_Bcast(sizes.data(), count, MPI_INT, 0, comm());
  MPI_Bcast(&first, 1, MPI_INT, 0, comm());
  // Every rank takes the same branch from the broadcast count. The `classes` list itself stays
  // filled only on rank 0.
  if (count > 1) {
    check.class_sizes = std::move(sizes);
    check.classes = classes;
  } else {
    check.reached_by_all = first;
  }
  return check;
}

AbsorbingStates findAbsorbingStates(Vec diagonal) {
  // The threshold of GeneratorMatrix and of the sequential solver.
  constexpr double kAbsorbingThreshold = 1e-11;
  PetscInt lo = 0;
  PetscInt hi = 0;
  VecGetOwnershipRange(diagonal, &lo, &hi);
  const PetscScalar* d = nullptr;
  VecGetArrayRead(diagonal, &d);
  long long local_count = 0;
  std::vector<int> local_first(kNamedAbsorbingStates, -1);  // -1: none
  for (PetscInt i = 0; i < hi - lo; ++i) {
    // The negated test also skips a NaN diagonal, since every comparison with NaN is false.
    if (!(std::fabs(PetscRealPart(d[i])) < kAbsorbingThreshold)) continue;
    // Each rank keeps its first kNamedAbsorbingStates hits in ascending order; later ones only add
    // to the count.
    if (local_count < static_cast<long long>(kNamedAbsorbingStates)) {
      local_first[static_cast<std::size_t>(local_count)] = static_cast<int>(lo + i);
    }
    ++local_count;
  }
  VecRestoreArrayRead(diagonal, &d);
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm(), &rank);
  MPI_Comm_size(comm(), &size);
  AbsorbingStates found;
  MPI_Reduce(&local_count, &found.count, 1, MPI_LONG_LONG, MPI_SUM, 0, comm());
  const int named = static_cast<int>(kNamedAbsorbingStates);
  // Only rank 0 gets room for the gathered lists. Each rank sends exactly `named` ints, with -1
  // marking the slots left empty.
  std::vector<int> all(rank == 0 ? static_cast<std::size_t>(named) * size : 0);
  MPI_Gather(local_first.data(), named, MPI_INT, all.data(), named, MPI_INT, 0, comm());
  // The ranks hold ascending ranges of states: their lists in rank order are
  // ascending already.
  for (const int state : all) {
    // Skips the -1 slots and stops at the limit. With a limit of 3, rank 0's {5,-1,-1} and rank
    // 1's {9,10,11} give {5,9,10}.
    if (state >= 0 && found.first.size() < kNamedAbsorbingStates) found.first.push_back(state);
  }
  return found;
}
