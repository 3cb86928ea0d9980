// The program's allocation functions: a large block comes back marked for
// huge pages (where the kernel has them at all), a small one does not, and
// both are ordinary memory to use and free.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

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

  // A block smaller than a huge page is left to the allocator as it is.
  void* small = ::operator new(4096);
  std::memset(small, 1, 4096);
  ::operator delete(small, 4096);
}

}  // namespace
