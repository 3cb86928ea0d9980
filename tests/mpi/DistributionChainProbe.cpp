// Runs distributionOnRankZero on the probe's states split into one band per
// rank, and prints on rank 0 each distinct value and its probability in
// hexadecimal ("%a %a"), one line each.
#include <cstdio>

#include <mpi.h>

#include "DistributionChainData.h"
#include "mpi/DistributionChain.h"

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  const ChainProbeData data = chainProbeData();
  const int begin = chainProbeBandStart(rank, size);
  const int end = chainProbeBandStart(rank + 1, size);
  DistinctValues distinct;
  const std::vector<ValueProbability> list = distributionOnRankZero(
      MPI_COMM_WORLD, data.values.data() + begin, data.probabilities.data() + begin,
      static_cast<std::size_t>(end - begin), distinct);
  for (const ValueProbability& point : list) {
    std::printf("%a %a\n", point.value, point.probability);
  }
  MPI_Finalize();
  return 0;
}
