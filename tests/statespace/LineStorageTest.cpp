// The chunks of the per-line storage and the index that finds a line in
// them: 4 bytes a line, the chunk found from the line's block of lines.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "statespace/LineStorage.h"

namespace {

TEST(LineStorage, ChunksHoldWholeLinesAndAreReleasedFromTheBottom) {
  const int big = static_cast<int>(LineStorage::kChunkEntries);
  // A full chunk, a small line, a line larger than a chunk, two empty lines.
  const int sizes[] = {big, 1, big + 5, 0, 0};
  LineRates rates;
  LineStorage storage;
  storage.layout(5, sizes, rates);
  EXPECT_EQ(storage.chunkCount(), 4u);
  EXPECT_EQ(storage.entryCount(), 2u * big + 6);
  for (int i = 0; i < 3; ++i) {
    // Every entry of every line is writable (the sanitizer checks the ends).
    std::uint16_t* codes = storage.codes(i);
    int* minor = storage.minor(i);
    for (int k = 0; k < sizes[i]; ++k) codes[k] = static_cast<std::uint16_t>(minor[k] = i);
  }
  storage.releaseLinesBelow(2);
  EXPECT_EQ(storage.chunkCount(), 2u);
  EXPECT_EQ(storage.entryCount(), static_cast<std::size_t>(big) + 5);
  EXPECT_EQ(storage.codes(2)[big + 4], 2);
  EXPECT_EQ(storage.minor(2)[big + 4], 2);
  EXPECT_EQ(storage.chunkLines(0).first_line, 2);
  storage.releaseLinesBelow(5);
  EXPECT_EQ(storage.chunkCount(), 0u);
}

// Lines of every kind of place: chunks that end inside a block of the
// index and several chunks within one block (large lines), empty lines at a
// block's start, appended a few lines at a time as a file is read. Every
// line must be found where its entries were put, in both rate forms.
TEST(LineStorage, EveryLineIsFoundInItsChunk) {
  const int big = static_cast<int>(LineStorage::kChunkEntries);
  const int lines = 3 * 256 + 17;
  std::vector<int> sizes(lines);
  for (int i = 0; i < lines; ++i) sizes[i] = i % 5;
  for (const int at : {0, 256, 300, 301, 302, 512}) sizes[at] = 0;  // empty block starts
  sizes[100] = big / 2;
  sizes[400] = big + 3;  // with its group, a chunk larger than most
  sizes[401] = big / 3;
  sizes[700] = big;
  struct Case {
    const char* name;
    bool distinct;  // more distinct rates than codes: the double form
  };
  for (const Case& c : {Case{"coded", false}, Case{"doubles", true}}) {
    LineRates rates;
    LineStorage storage;
    storage.allocateLines(lines);
    // Appended in groups of 7 lines, each group split as a reader would:
    // a group's entries back to back.
    for (int first = 0; first < lines; first += 7) {
      const int count = first + 7 <= lines ? 7 : lines - first;
      std::vector<int> minor;
      std::vector<double> rate;
      for (int i = first; i < first + count; ++i) {
        for (int k = 0; k < sizes[i]; ++k) {
          minor.push_back(i + k);
          rate.push_back(c.distinct ? i + k / 1048576.0 : static_cast<double>(k % 3));
        }
      }
      storage.appendLines(first, count, sizes.data() + first, rate.data(), minor.data(), rates);
    }
    EXPECT_EQ(rates.coded(), !c.distinct) << c.name;
    long long wrong = 0;
    for (int i = lines - 1; i >= 0; --i) {
      const int* minor = storage.minor(i);
      const LineStorage::LineArrays at = storage.arrays(i);
      wrong += at.minor != minor;
      for (int k = 0; k < sizes[i]; ++k) {
        const double expected = c.distinct ? i + k / 1048576.0 : static_cast<double>(k % 3);
        const double got =
            rates.coded() ? rates.table().values()[storage.codes(i)[k]] : storage.values(i)[k];
        wrong += minor[k] != i + k;
        wrong += got != expected;
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

}  // namespace
