// The ways loading or re-reading the state-space files ends the run, as one
// table shared by both solvers: each failure yields the RunEnd with its
// message, its stream and exit status 1. The sequential solver throws it;
// the distributed one has rank 0 write it. `where` is the line that says
// where in the file the fault was found (see InputPosition.h); it reaches
// standard error right after the message.
#pragma once

#include <string>

#include "base/RunEnd.h"

enum class LoadFailure : int {
  // A ".det" marker file exists: the model has deterministic activities.
  DeterministicModel = 1,
  // The ".arm" file at `path` cannot be opened when the state level is built.
  ArmNotOpened,
  // The ".arm" header gives exactly one state.
  OneState,
  ArmCorrupt,
  MissingRow,
  VarCorrupt,
  // An input file at `path` exists but is not a regular file.
  NotRegularFile,
  // Only the distributed reader, which splits the files between processes
  // at line ends, meets these: a record of the file at `path` continues on
  // the next line.
  ArmRecordSplit,
  VarRecordSplit,
};

// The RunEnd for `failure`; `path` is used where the message names a file.
RunEnd loadFailureEnd(LoadFailure failure, const std::string& path = {},
                      const std::string& where = {});

// The line under ArmNotOpened that says why: the system's reason for
// `error`, the errno of the failed open (0: the path is no regular file).
std::string openFailureLine(const std::string& path, int error);

// Throws loadFailureEnd(failure, path, where).
[[noreturn]] void failLoad(LoadFailure failure, const std::string& path = {},
                           const std::string& where = {});

// Throws std::bad_alloc (the out-of-memory end of the run) at once when
// `bytes`, the size that a file's header implies, is more than the machine's
// physical memory: no allocation is attempted that cannot succeed.
void require_plausible_allocation(double bytes);
