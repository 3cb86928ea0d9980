// What the flat state level's storage takes, in the element sizes it really
// uses: the one place the memory estimate of a run (RunMemoryEstimate.h)
// reads them from, so that a change of layout changes the estimate with it.
#pragma once

#include <cstddef>

#include "statespace/BaseStateLevel.h"
#include "statespace/LineStorage.h"

namespace storage_footprint {

// One stored entry of the matrix: its rate and its minor index.
inline constexpr double kBytesPerEntry = sizeof(double) + sizeof(int);

// One major line: its pointers into the line storage and its entry count.
inline constexpr double kBytesPerLine = sizeof(double*) + sizeof(int*) + sizeof(int);

// One state of one PV: the two reward components.
inline constexpr double kBytesPerReward = sizeof(PVPair);

// The rows parsed but not yet moved into the line storage: at most one
// chunk's worth while the ".arm" file is loaded.
inline constexpr double kLoadScratchBytes =
    static_cast<double>(LineStorage::kChunkEntries) * kBytesPerEntry;

// The switch of orientation counts the entries of every new line.
inline constexpr double kSwitchBytesPerState = sizeof(int);

}  // namespace storage_footprint
