// What the flat state level's storage costs, in one place: the checks that
// refuse an input the machine could never hold use these figures, and so can
// anything that estimates a run's memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "statespace/DistinctValues.h"

namespace storage_sizes {

// Per major line (state): the start of its minor indices and of its rates,
// and its entry count.
constexpr std::size_t kPerLine = sizeof(int*) + sizeof(void*) + sizeof(int);

// Per stored entry: the minor index and the rate, coded (at most 65,536
// distinct rates in the chain) or as a double.
constexpr std::size_t kPerCodedEntry = sizeof(int) + sizeof(std::uint16_t);
constexpr std::size_t kPerDoubleEntry = sizeof(int) + sizeof(double);

// Per state and variable: a 1-byte code (at most 256 distinct pairs), a
// 2-byte code (at most 65,536), or the pair of doubles.
constexpr std::size_t kPerStateByteCoded = 1;
constexpr std::size_t kPerStateShortCoded = 2;
constexpr std::size_t kPerStatePairs = 2 * sizeof(double);

// Per distinct rate or pair of a coded table, while it is being filled: the
// value and up to four lookup slots of 4 bytes (the lookup is at most half
// full). A variable drops its lookup once loaded.
constexpr std::size_t kMaxCodes = DistinctValues<double>::kMaxCodes;
constexpr std::size_t kPerDistinctRate = sizeof(double) + 4 * sizeof(std::uint32_t);
constexpr std::size_t kPerDistinctPair = 2 * sizeof(double) + 4 * sizeof(std::uint32_t);

}  // namespace storage_sizes
