// Refusing a run that cannot fit in the memory it may take, before its first
// large allocation and before any output file is created or replaced: the
// out-of-memory message and exit status 1, and one line with the figures.
// Setting TARVEX_IGNORE_MEMORY_LIMIT=1 lets such a run start all the same.
#pragma once

#include <optional>
#include <string>

#include "runctl/MemoryLimit.h"

inline constexpr char kIgnoreMemoryLimitVariable[] = "TARVEX_IGNORE_MEMORY_LIMIT";

// True when the environment variable holds "1".
bool memoryLimitIgnored(const char* setting);

// "640 MiB" below one GiB, else "13.7 GiB".
std::string memoryFigure(double bytes);

// The text that refuses a run needing `need` bytes against `limit`: the
// out-of-memory message and the figures line of `program`; empty when the
// run fits. For one process of several (`per_process`), both figures are
// that process's, and a limit that `sharing` processes on this machine
// split is said to be shared.
std::optional<std::string> memoryRefusal(const std::string& program, double need,
                                         const MemoryLimit& limit, bool per_process = false,
                                         int sharing = 1);

// tarvex-iss: throws the RunEnd that refuses the run of this command line
// when its chain's estimated peak exceeds the limit; returns when it fits,
// when the limit is ignored, or when the files cannot tell (the loader then
// says what is wrong with them).
void refuseSequentialRunThatCannotFit(int argc, char** argv);

// The -G directory followed directly by the -E name.
std::string stateSpaceBaseName(int argc, char** argv);
