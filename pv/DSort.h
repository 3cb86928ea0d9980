// In-place heapsort of a key array that carries a second array along.
#pragma once

#include <cstddef>

// Sorts the first n keys into ascending order and applies the same
// rearrangement to the first n carried values. Not stable: equal keys keep
// no particular order. Fewer than two elements are left as they are.
void dsort(unsigned long n, double* keys, double* carried);

// A key and its carried value side by side, so that one memory access brings
// both.
struct SortPair {
  double key;
  double carried;
};

// Scratch for dsortPairs: room for n pairs, laid out so that two sibling
// entries of the heap always share one cache line.
class SortPairBuffer {
 public:
  explicit SortPairBuffer(std::size_t n);
  SortPairBuffer(const SortPairBuffer&) = delete;
  SortPairBuffer& operator=(const SortPairBuffer&) = delete;
  ~SortPairBuffer();

  SortPair* data() { return pairs_; }
  const SortPair* data() const { return pairs_; }
  std::size_t size() const { return size_; }

 private:
  void* storage_ = nullptr;
  SortPair* pairs_ = nullptr;
  std::size_t size_ = 0;
};

// The same sort as dsort on pairs: every pair ends where dsort would put its
// key and carried value, equal keys included, so sums taken afterwards in
// index order give the same bits. Any pointer works; a SortPairBuffer keeps
// siblings on one cache line.
void dsortPairs(unsigned long n, SortPair* pairs);
