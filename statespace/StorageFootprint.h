// What the flat state level's storage takes, in the element sizes it really
// uses: the one place that the memory estimate of a run (RunMemoryEstimate.h)
// and the checks that refuse an input the machine could never hold read them
// from, so that a change of layout changes both with it.
#pragma once

#include <cstdint>

#include "statespace/BaseStateLevel.h"
#include "statespace/CodeTable.h"
#include "statespace/LineStorage.h"

namespace storage_footprint {

// One major line (state): where it starts within its chunk, and its entry
// count (the index's table of blocks adds a 64th of a byte).
inline constexpr double kBytesPerLine = sizeof(std::uint32_t) + sizeof(int);

// One stored entry of the matrix: its minor index and its rate, as a 2-byte
// code while the chain has at most kMaxCodes distinct rates, else as a double.
inline constexpr double kBytesPerCodedEntry = sizeof(int) + sizeof(std::uint16_t);
inline constexpr double kBytesPerDoubleEntry = sizeof(int) + sizeof(double);

// One state of one PV: a 1-byte code while the PV has at most 256 distinct
// pairs, a 2-byte code up to kMaxCodes, else the pair itself.
inline constexpr double kBytesPerStateByteCoded = sizeof(std::uint8_t);
inline constexpr double kBytesPerStateShortCoded = sizeof(std::uint16_t);
inline constexpr double kBytesPerStatePair = sizeof(PVPair);

// One distinct rate or pair of a table of codes while it is being filled:
// the value and up to four lookup slots (the lookup is at most half full).
// A PV drops its lookup once loaded.
inline constexpr double kMaxCodes = CodeTable<double>::kMaxCodes;
inline constexpr double kBytesPerDistinctRate = sizeof(double) + 4 * sizeof(std::uint32_t);
inline constexpr double kBytesPerDistinctPair = sizeof(PVPair) + 4 * sizeof(std::uint32_t);

// The rows parsed but not yet moved into the line storage: at most one
// chunk's worth, as doubles and indices, while the ".arm" file is loaded.
inline constexpr double kLoadScratchBytes =
    static_cast<double>(LineStorage::kChunkEntries) * kBytesPerDoubleEntry;

// The switch of orientation counts the entries of every new line.
inline constexpr double kSwitchBytesPerState = sizeof(int);

}  // namespace storage_footprint
