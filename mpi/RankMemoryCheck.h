// The distributed solver's refusal of a run that cannot fit: every process
// estimates the peak of its own band against its own limit, with the
// memory of the machine and of its control group split evenly between the
// processes that share them; when any process cannot fit, the job ends on
// every rank together, rank 0 writing the refusal of the lowest such rank.
#pragma once

#include <string>

#include <mpi.h>

#include "mpi/MpiSteadyStateSolver.h"

// Collective, before anything is loaded. `base` is the -G directory followed
// by the -E name; `method` and `residual` (-x) say what the solve holds
// beside the matrix.
void refuseDistributedRunThatCannotFit(MPI_Comm comm, const std::string& base, Method method,
                                       bool residual);
