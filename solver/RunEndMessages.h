// The texts with which both solver programs refuse a chain or end a run
// early, kept in one place so that the two programs say the same.
#pragma once

// On standard output and in the results; the run has no results.
inline constexpr char kAbsorbingStateMessage[] =
    "ERROR: Iterative steady state solver does not support Markov chains with absorbing "
    "states.\n";

// On standard error, exit status 1.
inline constexpr char kOutOfMemoryMessage[] =
    "The solver's memory requirement is more than the available RAM.\n"
    "Either reduce the size of the state space or install more RAM.\n";
inline constexpr char kAccessMessage[] =
    "This solver cannot be used along with the specified state space.\n";
