// How many threads a stage that works in parallel may use.
#pragma once

// The machine's hardware threads, or fewer when the environment variable
// TARVEX_THREADS holds a smaller positive whole number; never below 1. A
// value that is not a positive whole number is ignored.
int workerThreadCount();

// The same rule for a given hardware count (0: unknown, taken as 1) and
// setting (null: unset).
int workerThreadCount(unsigned hardware, const char* setting);
