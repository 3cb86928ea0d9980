// Output files that must never be seen half written: each is written under a
// temporary name in its own directory and renamed to its final name only
// when complete, so an interrupted or failed run leaves the previous file as
// it was. While a run holds the commit, finished files wait and are renamed
// together at its end; otherwise a file is renamed as soon as it is finished.
// A final name that is a symbolic link keeps it: the file the link leads to
// is the one replaced, and the new file keeps the old one's permission bits.
// The signals that end a run (INT, TERM, HUP, QUIT, PIPE, XFSZ) remove every
// temporary before the process ends, and end the terminal's status line
// (RunProgress.h) with "interrupted".
#pragma once

#include <cstdio>
#include <string>

// Opens a temporary for `final_path` (beside the file its links lead to);
// null when it cannot be created. A final path that exists and is not a
// regular file (a device, a pipe) is opened directly instead: there is
// nothing to replace there.
FILE* openStagedOutput(const std::string& final_path);

// Ends the writing of a staged file: checks its stream and closes it. A
// failed write ends the run through fatal_error, naming the file. Without a
// held commit the file is renamed now.
void finishStagedOutput(FILE* file);

// From now on finished files wait for commitStagedOutputs.
void holdStagedCommits();

// Finishes every open staged file and renames all of them; a failed write
// removes every temporary and ends the run through fatal_error.
void commitStagedOutputs();

// Closes and removes every temporary; final names keep what they had.
void discardStagedOutputs();

// Checks and closes a streamed output (results, debug file); a failed write
// ends the run through fatal_error naming `name`. Standard output is only
// flushed and checked.
void closeCheckedOutput(FILE* file, const std::string& name);

// Installs the handler that removes the temporaries and then ends the
// process by the same signal, for each of those signals that is not ignored.
void installOutputSignalCleanup();
