// The long run from the initial state (-i) in the distributed solver.
//
// The classes are found on rank 0: every rank sends its rows of Qᵀ (the
// transitions into its states, 4 bytes per state and 12 per transition) to
// rank 0, which holds the whole chain once more while it finds the reached
// classes and cuts out the parts (LongRunChains.h). Each part (the ending
// chain, each reached class of two or more states) is then spread over the
// ranks in equal bands of at least 16384 states (a smaller part stays whole on
// rank 0, where gs is the sequential Gauss-Seidel) and solved by the run's own
// method, as the whole chain would be; its vector comes back to rank 0, which forms the weighted sum and
// spreads it over the chain's vector for the evaluation.
#pragma once

#include <petscvec.h>

#include "mpi/GeneratorMatrix.h"
#include "mpi/Methods.h"
#include "mpi/MpiSteadyStateSolver.h"
#include "solver/LongRunReport.h"

// Collective. `x` (laid out as the chain's vectors) receives the long-run
// distribution; rank 0's `summary` the report of the parts. `initial` is
// the 0-based initial state, known to lie in 0 .. n-1.
void solveLongRunDistributed(const GeneratorMatrix& g, int initial, Method method,
                             const IterationSettings& settings, Vec x, LongRunSummary& summary);
