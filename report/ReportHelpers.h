// Small helpers shared by every subsystem's reporting: time stamp, string
// copies, the fatal-error end of a run, the suite's name and a portable strsep.
#pragma once

#include <cstdio>

// Current local time as ctime text (ends in a newline), or a fixed message
// when the system cannot give the time. Valid until the next call.
char* getAsciiTime();

// Owned copy (release with delete[]); null for null.
char* strDup(const char* s);

// The text, or "" for null, for printing names that may be missing.
inline const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

// Ends the run: throws a RunEnd that carries the message, a newline and the
// termination line for `out`, with exit status 1. The entry point writes it
// and closes `out`.
[[noreturn]] void fatal_error(FILE* out, const char* message);

// The suite's name as it opens every banner.
const char* getTarvexName();

namespace tarvex {
// BSD strsep, provided here so that it does not depend on the C library.
char* strsep(char** cursor, const char* delimiters);
}  // namespace tarvex
