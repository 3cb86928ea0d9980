// The variables a steady-state run leaves out, named on standard error, so
// that a variable of another type (a transient one, type 1) is not dropped
// without a word. Both solvers call it, each with its own state level.
#pragma once

#include <cstdio>
#include <string>

class BaseStateLevel;

// "Not evaluated (type code other than 3): a, b", or empty when every
// variable is evaluated or the type codes were never read (a missing type
// file has a note of its own).
std::string skippedVariablesNote(BaseStateLevel& level);

// Writes that note, when there is one, to `out` and flushes it.
void noteSkippedVariables(BaseStateLevel& level, FILE* out);
