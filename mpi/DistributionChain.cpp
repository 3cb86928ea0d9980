#include "mpi/DistributionChain.h"

#include <algorithm>

namespace {

// Pairs (value, probability) per message: a list of any length travels in
// pieces that an int counts.
constexpr std::size_t kPiecePairs = 1 << 16;
constexpr int kTag = 44;

// Full pieces, then a shorter (maybe empty) one that ends the list.
void sendList(MPI_Comm comm, const std::vector<ValueProbability>& list, int to) {
  std::vector<double> piece;
  piece.reserve(2 * kPiecePairs);
  std::size_t at = 0;
  for (;;) {
    const std::size_t count = std::min(kPiecePairs, list.size() - at);
    piece.clear();
    for (std::size_t i = at; i < at + count; ++i) {
      piece.push_back(list[i].value);
      piece.push_back(list[i].probability);
    }
    MPI_Send(piece.data(), static_cast<int>(piece.size()), MPI_DOUBLE, to, kTag, comm);
    at += count;
    if (count < kPiecePairs) return;
  }
}

// What sendList sent, added to `distinct` in list order.
void receiveList(MPI_Comm comm, int from, DistinctValues& distinct) {
  std::vector<double> piece(2 * kPiecePairs);
  for (;;) {
    MPI_Status status;
    MPI_Recv(piece.data(), static_cast<int>(piece.size()), MPI_DOUBLE, from, kTag, comm,
             &status);
    int count = 0;
    MPI_Get_count(&status, MPI_DOUBLE, &count);
    for (int i = 0; i + 1 < count; i += 2) distinct.add(piece[i], piece[i + 1]);
    if (static_cast<std::size_t>(count) < piece.size()) return;
  }
}

}  // namespace

std::vector<ValueProbability> distributionOnRankZero(MPI_Comm comm, const double* values,
                                                     const double* probabilities, std::size_t m,
                                                     DistinctValues& distinct) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  distinct.reset();
  // The sums so far come from the band before; this band's probabilities
  // continue them in state order, as one pass over the whole chain would add
  // them. A sum handed on enters its group exactly (a group starts from
  // -0.0), and the NaN groups, one per state, keep their order.
  if (rank > 0) receiveList(comm, rank - 1, distinct);
  distinct.add(values, probabilities, m);
  if (size == 1) return distinct.sorted();
  // The last band's list is the whole chain's; rank 0 writes it.
  sendList(comm, distinct.sorted(), (rank + 1) % size);
  if (rank > 0) return {};
  distinct.reset();
  receiveList(comm, size - 1, distinct);
  return distinct.sorted();
}
