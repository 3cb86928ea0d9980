// Ending the job from every rank at once with one RunEnd. A failure found on
// one rank (a bad line in its share of a file) or on rank 0 alone (a file it
// cannot write) is first agreed on by all ranks; then every rank shuts MPI
// down and exits with the same status, and rank 0 alone writes the RunEnd,
// as the sequential solver's entry point writes it. No rank is ever left
// waiting in a collective operation for a rank that has gone.
#pragma once

#include <functional>
#include <optional>

#include <mpi.h>

#include "base/RunEnd.h"

// Shuts PETSc and MPI down and exits with `status`. Output files still
// staged on this rank are removed, so that an early end leaves the previous
// files as they were. On rank 0, `report` writes the message first, and no
// rank goes on before it is written and flushed: mpirun ends the whole job
// as soon as one process exits with a failure status, and a message written
// later could be lost.
[[noreturn]] void endJob(int status, const std::function<void()>& report = {});

// Every rank calls it with the same RunEnd, or at least the same status:
// rank 0 writes it (writeRunEnd) and the job ends with its status.
[[noreturn]] void endJobWithRunEnd(const RunEnd& end);

// Collective: the rank `from` makes the RunEnd (its stream standard output
// or standard error), which goes to rank 0 to be written; the job ends.
[[noreturn]] void endJobWithRunEndFrom(MPI_Comm comm, int from,
                                       const std::function<RunEnd()>& make);

// Collective: each rank passes the RunEnd its own part of the work ended
// with, if any. When some rank has one, the lowest such rank's ends the
// job; otherwise this returns. File shares are numbered in file order, so
// the lowest rank's failure is the first one a sequential reader would meet.
void endJobAtFirstRunEnd(MPI_Comm comm, const std::optional<RunEnd>& local);

// For a failure that rank 0 alone can see: rank 0 passes whether it failed,
// and every rank learns it. When it failed, the job ends with `status` and
// rank 0 runs `report`.
void endJobIfRankZeroFailed(MPI_Comm comm, bool failed, int status,
                            const std::function<void()>& report);

// Collective: rank 0 runs `work` (the other ranks only wait for its end).
// A RunEnd thrown by it, from the shared code that opens, writes, checks and
// renames the output files, ends every rank with its status after rank 0 has
// written it.
void runOnRankZero(MPI_Comm comm, const std::function<void()>& work);
