// The end of a run at an output file that cannot be opened: the message of
// the file's kind where it is expected, and on standard error the file's
// path with the system's reason, which that message does not give.
#pragma once

#include <cstdio>
#include <string>

// Writes "can't open '<path>': <reason>" to standard error at once (the
// distributed solver writes only the message of the RunEnd), then ends the
// run as fatal_error(out, message) does. `error` is the errno of the failure.
[[noreturn]] void fatal_open_error(FILE* out, const char* message, const std::string& path,
                                   int error);
