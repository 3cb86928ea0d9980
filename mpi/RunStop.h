// Ending a run from every rank at once. A failure found on one rank (a bad
// line in its share of a file) or on rank 0 alone (a file it cannot write) is
// first agreed on by all ranks; then every rank shuts MPI down and exits with
// the same status, and rank 0 alone writes the message. No rank is ever left
// waiting in a collective operation for a rank that has gone.
#pragma once

#include <cstdio>
#include <functional>

#include <mpi.h>

#include "base/RunEnd.h"

// The failure of the lowest rank that reports one (0 for none), known to
// every rank. File shares are numbered in file order, so the lowest rank's
// failure is the first one a sequential reader would have met.
int firstFailure(MPI_Comm comm, int local_failure);

// Shuts PETSc and MPI down and exits with `status`. Output files still
// staged on this rank are removed, so that an early end leaves the previous
// files as they were. On rank 0, `report` writes the message first, and no
// rank goes on before it is written and flushed: mpirun ends the whole job
// as soon as one process exits with a failure status, and a message written
// later could be lost.
[[noreturn]] void endRun(int status, const std::function<void()>& report = {});

// Writes a RunEnd's text to its stream and flushes it; the stream is then
// closed unless it is standard error, as the sequential program does.
void writeRunEnd(const RunEnd& end);

// For a failure that rank 0 alone can see: rank 0 passes whether it failed,
// and every rank learns it. When it failed, the run ends with `status` and
// rank 0 runs `report`.
void endRunIfRankZeroFailed(MPI_Comm comm, bool failed, int status,
                            const std::function<void()>& report);

// Collective: rank 0 runs `work` (the other ranks only wait for its end).
// A RunEnd thrown by it, from the shared code that opens, writes, checks and
// renames the output files, ends every rank with its status after rank 0 has
// written its text.
void runOnRankZero(MPI_Comm comm, const std::function<void()>& work);
