// Where the program's allocation functions (LargeAllocations.cpp) place a
// large block: on a huge-page boundary, and over whole huge pages where that
// adds at most an eighth to it. A huge page is resident in full once any of
// it is touched, so a rounded block takes its rounded size: the memory
// estimate counts blocks by the same rule.
#pragma once

#include <cstddef>
#include <cstdint>

namespace large_blocks {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The bytes a block of `bytes` occupies: at least `bytes`, and never more
// than an eighth or one huge page above.
constexpr std::size_t placedBytes(std::size_t bytes) {
  if (bytes < kHugePage || bytes > SIZE_MAX - kHugePage) return bytes;
  const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  return rounded - bytes <= bytes / 8 ? rounded : bytes;
}

// From now on large blocks are taken where the C library puts them and only
// their whole huge pages are marked. For a process whose libraries keep large
// blocks in the C library's heap instead of mappings of their own (MPI's
// does): there an aligned block leaves a gap of up to a huge page before it,
// which other blocks then share, and a distributed run on 4e6 states peaked
// 14 % higher.
void placeInHeap();

}  // namespace large_blocks
