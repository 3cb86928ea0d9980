// The floor of reading the state-space files: one bare std::from_chars pass
// over a file, read in blocks of the loader's size, converting every number
// of its record structure (integers as int, rates and rewards as double) and
// storing nothing. The loaders are measured against the sum of both passes
// on one thread.
#pragma once

#include <string>

// The .arm file: the two header numbers, then row records of (column, rate)
// pairs closed by 0. Returns a checksum, so that nothing is optimised away.
double armFromCharsPass(const std::string& path);

// The .var file: the PV names (tokens that start with a letter), then
// records of a state number and two doubles per PV.
double varFromCharsPass(const std::string& path);
