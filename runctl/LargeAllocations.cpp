// The program's allocation functions: the standard ones, with two additions.
// A large block (the matrix lines, the reward values, the solution vectors,
// the sort space) starts on a huge page and is marked for transparent huge
// pages before it is first written. Where the kernel grants huge pages only
// on request, filling such a block in 4 KiB pages took a page fault per
// 4 KiB and a TLB miss on most accesses: a whole run on a million-state chain
// spent up to half its time there. And every large block gets a mapping of
// its own, which goes back to the system when the block is freed. Nothing
// else changes: the same bytes, the same results.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "runctl/LargeBlocks.h"

namespace {

#ifdef __GLIBC__
// By default the C library raises the size from which a block gets a mapping
// of its own each time such a block is freed; after the load freed its first
// large blocks, the storage's chunks and the vectors came from the library's
// heap, where space freed later (and huge pages partly in use) stayed
// resident: 21 MB above the blocks in use on a chain of 2.5 million states
// and 24 million entries, 8 % of the peak on a million-state tandem chain.
// A fixed threshold (the library's own default) keeps every large block
// apart; the runs measured took the same time.
[[maybe_unused]] const int kLargeBlocksMapped = mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif

using large_blocks::kHugePage;

// Off once the process's large blocks come from the C library's heap.
std::atomic<bool> blocks_aligned{true};

// A large block starts on a huge-page boundary and, where that costs at most
// an eighth more, spans whole huge pages, all of them marked. Only whole huge
// pages can be marked, and a block from the plain allocator starts anywhere:
// its head and tail (up to 4 MiB per block) were filled in 4 KiB pages, two
// thirds of the memory of a run on a million-state tandem chain (now two
// fifths) and a third at four million states (now an eighth). Loading took
// 12 to 38 % less time on the generated chains of 1e6 to 1e8 states and a
// real model's chain, the switch of orientation up to 44 % less, and the
// peak grew by 0.3 to 3.5 %. The rounding is bounded because the storage's
// chunks are a few bytes over a power of two: rounding them all up cost an
// eighth more peak memory on a real model's chain. The space past the
// requested bytes is never touched unless rounded in, so it costs address
// space only.
void* allocateAligned(std::size_t bytes) {
  if (bytes > SIZE_MAX - kHugePage) return nullptr;
  const std::size_t size = large_blocks::placedBytes(bytes);
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, size) != 0) return nullptr;
  // Advice only: when it is refused, the block is used as it is.
  madvise(block, size & ~(kHugePage - 1), MADV_HUGEPAGE);
  return block;
}

// A block where the plain allocator puts it: only its whole huge pages.
void* allocateInPlace(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (block == nullptr) return nullptr;
  const auto first = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  return block;
}

void* allocate(std::size_t bytes) {
  if (bytes < kHugePage) return std::malloc(bytes != 0 ? bytes : 1);
  return blocks_aligned.load(std::memory_order_relaxed) ? allocateAligned(bytes)
                                                        : allocateInPlace(bytes);
}

}  // namespace

void large_blocks::placeInHeap() { blocks_aligned.store(false, std::memory_order_relaxed); }

// Every form that allocates without an alignment of its own is replaced,
// and every form that frees them, so that all of them meet in malloc and
// free whatever else (a sanitizer's runtime, the standard library) defines
// the others. The aligned forms are left as they are: they pair among
// themselves.
void* operator new(std::size_t bytes) {
  void* block = allocate(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* operator new[](std::size_t bytes) { return ::operator new(bytes); }

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return allocate(bytes);
}

void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return ::operator new(bytes, tag);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
