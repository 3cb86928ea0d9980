// The program's allocation functions: a large block comes back marked for
// huge pages (where the kernel has them at all), a small one does not, and
// both are ordinary memory to use and free.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "runctl/LargeBlocks.h"

namespace {

using large_blocks::kHugePage;

// The VmFlags of the mapping that holds `address`, from /proc/self/smaps.
std::string mappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

bool hasFlag(const std::string& flags, const char* flag) {
  return (flags + " ").find(std::string(" ") + flag + " ") != std::string::npos;
}

TEST(LargeAllocations, LargeBlocksAreMarkedForHugePages) {
  struct stat info;
  if (stat("/sys/kernel/mm/transparent_hugepage", &info) != 0) {
    GTEST_SKIP() << "this kernel has no transparent huge pages";
  }
  const std::size_t bytes = 5 * kHugePage;
  void* large = ::operator new(bytes);
  std::memset(large, 1, bytes);  // usable in full
  // The first whole huge page inside the block.
  const auto first = (reinterpret_cast<std::uintptr_t>(large) + kHugePage - 1) & ~(kHugePage - 1);
  EXPECT_TRUE(hasFlag(mappingFlags(reinterpret_cast<void*>(first)), "hg"))
      << mappingFlags(reinterpret_cast<void*>(first));
  ::operator delete(large);
}

// A large block starts on a huge-page boundary; its whole huge pages are
// marked, and so is a tail rounded up to a whole page where that adds at most
// an eighth. Both the throwing and the non-throwing forms.
TEST(LargeAllocations, LargeBlocksLieInWholeMarkedHugePages) {
  struct stat info;
  if (stat("/sys/kernel/mm/transparent_hugepage", &info) != 0) {
    GTEST_SKIP() << "this kernel has no transparent huge pages";
  }
  struct Case {
    std::size_t bytes;
    bool tail_marked;
  };
  const Case cases[] = {
      {kHugePage, true},
      {5 * kHugePage, true},
      {9 * kHugePage + 64, true},       // rounding adds less than an eighth
      {kHugePage + 64, false},          // it would nearly double the block
      {5 * kHugePage + 12345, false},   // it would add more than an eighth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    void* plain = ::operator new(c.bytes);
    void* nothrow_array = ::operator new[](c.bytes, std::nothrow);
    for (void* block : {plain, nothrow_array}) {
      ASSERT_NE(block, nullptr);
      auto* bytes = static_cast<unsigned char*>(block);
      std::memset(bytes, 1, c.bytes);  // usable in full
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
      EXPECT_TRUE(hasFlag(mappingFlags(bytes), "hg")) << mappingFlags(bytes);
      const std::size_t whole = c.bytes & ~(kHugePage - 1);
      EXPECT_TRUE(hasFlag(mappingFlags(bytes + whole - 1), "hg"));
      EXPECT_EQ(hasFlag(mappingFlags(bytes + c.bytes - 1), "hg"), c.tail_marked);
    }
    ::operator delete(plain);
    ::operator delete[](nothrow_array, std::nothrow);
  }
}

// Where large blocks come from the C library's heap, a block lies where the
// library puts it, and its whole huge pages are marked. In a child process:
// the switch holds for the rest of the process.
TEST(LargeAllocations, BlocksPlacedInHeapMarkTheirWholeHugePages) {
  struct stat info;
  if (stat("/sys/kernel/mm/transparent_hugepage", &info) != 0) {
    GTEST_SKIP() << "this kernel has no transparent huge pages";
  }
  EXPECT_EXIT(
      {
        large_blocks::placeInHeap();
        // Aligned, this block would be rounded up and its tail marked.
        const std::size_t bytes = 9 * kHugePage + 64;
        auto* block = static_cast<unsigned char*>(::operator new(bytes));
        std::memset(block, 1, bytes);
        const auto first =
            (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
        const bool inside_marked = hasFlag(mappingFlags(reinterpret_cast<void*>(first)), "hg");
        const bool tail_marked = hasFlag(mappingFlags(block + bytes - 1), "hg");
        ::operator delete(block);
        std::exit(inside_marked && !tail_marked ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A block is rounded up to whole huge pages only where that adds at most an
// eighth, and never shrinks: not even where rounding would pass the largest
// size, which no allocation can have.
TEST(LargeAllocations, PlacedSizeOfABlock) {
  struct Case {
    std::size_t bytes;
    std::size_t placed;
  };
  const Case cases[] = {
      {0, 0},
      {kHugePage - 1, kHugePage - 1},
      {kHugePage, kHugePage},
      {kHugePage + 1, kHugePage + 1},
      {9 * kHugePage - kHugePage / 8, 9 * kHugePage},
      {8 * kHugePage + 1, 9 * kHugePage},          // adds exactly an eighth
      {7 * kHugePage + 1, 7 * kHugePage + 1},      // would add more
      {SIZE_MAX - kHugePage, SIZE_MAX - kHugePage + 1},
      {SIZE_MAX - kHugePage + 1, SIZE_MAX - kHugePage + 1},
      {SIZE_MAX, SIZE_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(large_blocks::placedBytes(c.bytes), c.placed) << c.bytes;
  }
}

// A size that no block can have is refused, never allocated short.
TEST(LargeAllocations, ImpossibleSizesAreRefused) {
  for (const std::size_t bytes : {SIZE_MAX - kHugePage / 2, SIZE_MAX}) {
    EXPECT_THROW(::operator delete(::operator new(bytes)), std::bad_alloc) << bytes;
    EXPECT_EQ(::operator new[](bytes, std::nothrow), nullptr) << bytes;
  }
}

// Writes a pattern over the whole block and reads it back.
bool holdsWhatIsWritten(void* block, std::size_t bytes) {
  auto* b = static_cast<unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
  for (std::size_t i = 0; i < bytes; ++i) {
    if (b[i] != static_cast<unsigned char>(i * 7 + 1)) return false;
  }
  return true;
}

bool alignedForNew(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__ == 0;
}

// A block smaller than a huge page is left to the allocator as it is: every
// allocating form gives a block of its own, at the alignment of any type
// without an alignment of its own, usable in full, and takes it back. Zero
// bytes is a block too, distinct from any other.
TEST(LargeAllocations, SmallBlocksAreOrdinaryMemory) {
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{24},
                                  std::size_t{4096}, kHugePage - 1}) {
    SCOPED_TRACE(bytes);
    void* plain = ::operator new(bytes);
    void* array = ::operator new[](bytes);
    void* nothrow = ::operator new(bytes, std::nothrow);
    void* nothrow_array = ::operator new[](bytes, std::nothrow);
    for (void* block : {plain, array, nothrow, nothrow_array}) {
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(alignedForNew(block)) << block;
      EXPECT_TRUE(holdsWhatIsWritten(block, bytes));
    }
    EXPECT_EQ((std::set<void*>{plain, array, nothrow, nothrow_array}).size(), 4u);
    ::operator delete(plain, bytes);
    ::operator delete[](array);
    ::operator delete(nothrow, std::nothrow);
    ::operator delete[](nothrow_array, std::nothrow);
  }
}

}  // namespace
