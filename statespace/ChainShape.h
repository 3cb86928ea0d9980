// The size of a chain as its files give it before anything is loaded: the
// number of states from the ".arm" header, the number of entries from the
// density of numbers in the ".arm" file, and the number of PVs from the
// ".var" header. Cheap: a few evenly spaced samples of the ".arm" file are
// read, not the whole of it.
#pragma once

#include <optional>
#include <string>

struct ChainShape {
  long long states = 0;   // the header's count, or the rows the file can hold if fewer
  double entries = 0;     // stored entries (diagonal ones included), estimated
  long long variables = 0;
  long long arm_bytes = 0;
  long long var_bytes = 0;
};

// Empty when the ".arm" file cannot be read or its header is not two
// numbers with at least two states: the loader then says what is wrong.
// A missing or unreadable ".var" file counts as no PVs, for the same reason.
std::optional<ChainShape> measureChainShape(const std::string& base);

