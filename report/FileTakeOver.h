// A new file that replaces an old one by rename takes the old one's place
// whole: its owner (where this process may give it) and its permission
// bits, so that a private file stays private. Without an old file it gets
// the usual mode, 0666 less the umask. Shared by the solvers' staged outputs
// and the chart program's charts.
#pragma once

#include <sys/stat.h>

// `previous` describes the file being replaced, or is null for a new one.
// The set-user-ID, set-group-ID and sticky bits are not copied; writing to
// the old file would have cleared the first two too.
void takeOverFile(int fd, const struct stat* previous);
