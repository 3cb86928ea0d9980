// Two runs writing the same outputs at once would interleave their results
// files and mix their staged files. A run therefore holds an advisory lock
// (flock) on each of its outputs from before its first write to its end: on
// the files it writes in place (results, debug file), which it creates if
// need be, and on every output that already exists as a regular file. A
// second run that finds one of them held is refused before it writes
// anything. The kernel drops the locks of a process when it ends, however it
// ends, so a crashed run never blocks the next one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "report/PathClash.h"

// Locks `outputs`; the paths in `written_in_place` are opened for writing
// without truncating them, for openLockedOutput. Throws a RunEnd (standard
// error, exit status 1) naming the first output another run holds; nothing
// has been written then. Outputs that are not regular files (a device, a
// pipe) and files this process may not open are left unlocked.
void lockRunOutputs(const std::vector<NamedPath>& outputs,
                    const std::vector<std::string>& written_in_place);

// Opens `path` for writing, truncated, through the descriptor that holds
// its lock when lockRunOutputs took one, else as fopen(path, "w") would.
// Null when it cannot be opened.
FILE* openLockedOutput(const char* path);
