// The program's allocation functions: the standard ones, with one addition.
// A large block (the matrix lines, the reward values, the solution vectors,
// the sort space) is marked for transparent huge pages before it is first
// written. Where the kernel grants huge pages only on request, filling such a
// block in 4 KiB pages took a page fault per 4 KiB and a TLB miss on most
// accesses: a whole run on a million-state chain spent up to half its time
// there. Nothing else changes: the same bytes, the same results.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Only whole huge pages inside the block can be marked.
void adviseHugePages(void* block, std::size_t bytes) {
  if (bytes < kHugePage) return;
  const auto first = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
  // Advice only: when it is refused, the block is used as it is.
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void* operator new(std::size_t bytes) {
  void* block = std::malloc(bytes != 0 ? bytes : 1);
  if (block == nullptr) throw std::bad_alloc();
  adviseHugePages(block, bytes);
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
