// Backing memory of the per-line matrix arrays: a series of large chunks,
// each holding whole consecutive lines in one exact-size block of rates and
// one exact-size block of minor indices. The state level's `minor_index[i]`
// and the line starts of its LineRates point into these chunks, so a line
// costs no heap block of its own and no slack is kept.
//
// The rates of a chunk are kept in the chain's rate form (RateForm.h): as
// 2-byte codes while the chain has no more distinct rates than there are
// codes, as doubles from the first rate that finds every code taken, when
// every chunk held so far is turned into doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "statespace/LineRates.h"

class LineStorage {
 public:
  // Lines are grouped until a chunk holds at least this many entries; a
  // larger line gets a chunk of its own.
  static constexpr std::size_t kChunkEntries = std::size_t{1} << 20;

  LineStorage() = default;
  LineStorage(const LineStorage&) = delete;
  LineStorage& operator=(const LineStorage&) = delete;

  // Copies the `line_count` lines that start at `first_line` into a new
  // chunk of exactly their size and points `minor_index` and the line starts
  // of `rates` of those lines into it. `sizes` gives their entry counts; the
  // entries lie back to back in `rate_src` and `minor_src`. Gives the rates
  // their codes, or turns the storage into doubles when they do not fit.
  void appendLines(int first_line, int line_count, const int* sizes, const double* rate_src,
                   const int* minor_src, int** minor_index, LineRates& rates);

  // Allocates uninitialised chunks, in the present rate form, for lines
  // 0..line_count-1 with the given sizes and points `minor_index` and the
  // line starts of `rates` into them.
  void layout(int line_count, const int* sizes, int** minor_index, LineRates& rates);

  // Releases every chunk whose lines all lie below `line`.
  void releaseLinesBelow(int line);

  // Releases every chunk.
  void clear();

  std::size_t chunkCount() const { return chunks.size(); }
  std::size_t entryCount() const;

 private:
  struct Chunk {
    int first_line;
    int end_line;  // one past the last line
    std::size_t entries;
    std::unique_ptr<double[]> rates;          // double form
    std::unique_ptr<std::uint16_t[]> codes;   // coded form
    std::unique_ptr<int[]> minor_index;
  };

  Chunk& newChunk(int first_line, int end_line, std::size_t entries, RateForm form);
  // Points the lines of `chunk` at its arrays, one after the other.
  static void pointLines(const Chunk& chunk, const int* sizes, int** minor_index,
                         LineRates& rates);
  // Turns every chunk into doubles, line starts included.
  void becomeDoubles(LineRates& rates);

  std::vector<Chunk> chunks;  // in ascending line order
};
