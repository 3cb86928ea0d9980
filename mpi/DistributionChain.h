// A PV's distribution over the bands of all ranks: its distinct values with
// their states' probabilities summed in state order, passed from rank to
// rank so that each holds no more than the distinct values.
#pragma once

#include <cstddef>
#include <vector>

#include <mpi.h>

#include "pv/DistinctValues.h"

// Collective over `comm`: the distinct values of the whole chain in
// ascending order, each with its probability, on rank 0 (empty elsewhere):
// the same list, to the bit, that one pass over all states in state order
// gives (DistinctValues). `values` and `probabilities` hold this rank's band
// of m states; the bands follow each other in state order from rank 0.
// `distinct` is scratch, kept from one PV to the next.
std::vector<ValueProbability> distributionOnRankZero(MPI_Comm comm, const double* values,
                                                     const double* probabilities, std::size_t m,
                                                     DistinctValues& distinct);
