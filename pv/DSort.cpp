#include "pv/DSort.h"

#include <cstdlib>
#include <new>

// Heapsort on 0-based arrays: the order in which equal keys end up decides
// the order in which their probabilities are summed later, so the exact
// sequence of moves is part of the result.
void dsort(unsigned long n, double* keys, double* carried) {
  if (n < 2) return;
  unsigned long l = n / 2;
  unsigned long ir = n - 1;
  for (;;) {
    double rk;
    double rc;
    unsigned long i;
    if (l > 0) {
      --l;
      rk = keys[l];
      rc = carried[l];
      i = l;
    } else {
      rk = keys[ir];
      rc = carried[ir];
      keys[ir] = keys[0];
      carried[ir] = carried[0];
      if (--ir == 0) {
        keys[0] = rk;
        carried[0] = rc;
        return;
      }
      i = 0;
    }
    unsigned long j = 2 * i + 1;
    while (j <= ir) {
      if (j < ir && keys[j] < keys[j + 1]) ++j;
      if (!(rk < keys[j])) break;
      keys[i] = keys[j];
      carried[i] = carried[j];
      i = j;
      j = 2 * j + 1;
    }
    keys[i] = rk;
    carried[i] = rc;
  }
}

namespace {

constexpr std::size_t kCacheLine = 64;

// The sift of dsort, on pairs. The comparisons stay branches: with the long
// runs of equal keys that rewards have, the processor predicts them well and
// runs ahead, which a branch-free selection would stop.
inline void siftDown(SortPair* a, unsigned long i, unsigned long ir, SortPair moving) {
  unsigned long j = 2 * i + 1;
  while (j <= ir) {
    if (j < ir && a[j].key < a[j + 1].key) ++j;
    if (!(moving.key < a[j].key)) break;
    a[i] = a[j];
    i = j;
    j = 2 * j + 1;
  }
  a[i] = moving;
}

}  // namespace

SortPairBuffer::SortPairBuffer(std::size_t n) : size_(n) {
  // One pair in front, so that entries 2i+1 and 2i+2 start on a multiple of
  // 32 bytes and never straddle a line.
  const std::size_t bytes = ((n + 1) * sizeof(SortPair) + kCacheLine - 1) / kCacheLine * kCacheLine;
  storage_ = std::aligned_alloc(kCacheLine, bytes);
  if (storage_ == nullptr) throw std::bad_alloc();
  pairs_ = static_cast<SortPair*>(storage_) + 1;
}

SortPairBuffer::~SortPairBuffer() { std::free(storage_); }

void dsortPairs(unsigned long n, SortPair* a) {
  if (n < 2) return;
  for (unsigned long l = n / 2; l > 0;) {
    --l;
    siftDown(a, l, n - 1, a[l]);
  }
  for (unsigned long ir = n - 1;;) {
    const SortPair moving = a[ir];
    a[ir] = a[0];
    if (--ir == 0) {
      a[0] = moving;
      return;
    }
    siftDown(a, 0, ir, moving);
  }
}
