// Backing memory of the per-line matrix arrays: a series of large chunks,
// each holding whole consecutive lines in one exact-size block of rates and
// one exact-size block of minor indices, and the index that finds a line in
// them. A line costs no heap block of its own and no slack is kept.
//
// The index takes 4 bytes a line: where the line starts within its chunk.
// Its chunk is found from the chunk of its block of kLinesPerBlock lines,
// stepping over the few chunks that may start inside the block. A line's
// entry count is kept by the state level beside this (`major_size`); pointers
// to each line's two arrays would take 16 bytes a line more, on a chain of
// millions of states more than the iterate.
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
  // A chunk never holds more entries than a line's start can name.
  static constexpr std::size_t kMaxChunkEntries = UINT32_MAX;
  static constexpr int kBlockShift = 8;  // 256 lines a block of the index

  LineStorage() = default;
  LineStorage(const LineStorage&) = delete;
  LineStorage& operator=(const LineStorage&) = delete;

  // Drops every chunk and makes room in the index for `line_count` lines,
  // to be given their entries, in ascending order, by appendLines.
  void allocateLines(int line_count);

  // Copies the `line_count` lines that start at `first_line` into a new
  // chunk of exactly their size (several when they hold more than a chunk
  // can) and indexes them. `sizes` gives their entry counts; the entries lie
  // back to back in `rate_src` and `minor_src`. Gives the rates their codes
  // in the table of `rates`, or turns the storage into doubles when they do
  // not fit.
  void appendLines(int first_line, int line_count, const int* sizes, const double* rate_src,
                   const int* minor_src, LineRates& rates);

  // Drops every chunk and allocates uninitialised chunks, in the present
  // rate form, for lines 0..line_count-1 with the given sizes.
  void layout(int line_count, const int* sizes, const LineRates& rates);

  // Releases every chunk whose lines all lie below `line`; those lines must
  // not be asked for again.
  void releaseLinesBelow(int line);

  // Releases every chunk and the index.
  void clear();

  // Chunks still held, and their entries.
  std::size_t chunkCount() const { return chunks.size() - released_chunks; }
  std::size_t entryCount() const;

  // The first minor index of `line`, and its first rate in the form the
  // storage holds (null for a line without entries in a chunk without any).
  int* minor(int line) const {
    const Chunk& c = chunkOf(line);
    return c.minor_index.get() + line_start[static_cast<std::size_t>(line)];
  }
  std::uint16_t* codes(int line) const {
    const Chunk& c = chunkOf(line);
    return c.codes.get() + line_start[static_cast<std::size_t>(line)];
  }
  double* values(int line) const {
    const Chunk& c = chunkOf(line);
    return c.rates.get() + line_start[static_cast<std::size_t>(line)];
  }
  // All three at once: the arrays of the form not held are null.
  struct LineArrays {
    int* minor;
    std::uint16_t* codes;
    double* values;
  };
  LineArrays arrays(int line) const {
    const Chunk& c = chunkOf(line);
    const std::uint32_t start = line_start[static_cast<std::size_t>(line)];
    return LineArrays{c.minor_index.get() + start,
                      c.codes == nullptr ? nullptr : c.codes.get() + start,
                      c.rates == nullptr ? nullptr : c.rates.get() + start};
  }
  // Where `line` starts, for a prefetch ahead of minor() and the rates.
  const std::uint32_t* startOf(int line) const {
    return line_start.get() + static_cast<std::size_t>(line);
  }

  // The lines of chunk `c` (0 .. chunkCount()-1, ascending): they lie back
  // to back from the arrays' starts.
  struct ChunkLines {
    int first_line;
    int end_line;  // one past the last line
    const int* minor_index;
    const std::uint16_t* codes;  // coded form
    const double* rates;         // double form
  };
  ChunkLines chunkLines(std::size_t c) const {
    const Chunk& chunk = chunks[released_chunks + c];
    return ChunkLines{chunk.first_line, chunk.end_line, chunk.minor_index.get(), chunk.codes.get(),
                      chunk.rates.get()};
  }

 private:
  struct Chunk {
    int first_line;
    int end_line;  // one past the last line
    std::size_t entries;
    std::unique_ptr<double[]> rates;          // double form
    std::unique_ptr<std::uint16_t[]> codes;   // coded form
    std::unique_ptr<int[]> minor_index;
  };

  const Chunk& chunkOf(int line) const {
    std::size_t c = block_chunk[static_cast<std::size_t>(line) >> kBlockShift];
    while (chunks[c].end_line <= line) ++c;
    return chunks[c];
  }

  Chunk& newChunk(int first_line, int end_line, std::size_t entries, RateForm form);
  // Indexes the lines of the newest chunk, one after the other.
  void indexLines(const int* sizes);
  // Copies lines that fit one chunk.
  void appendChunk(int first_line, int line_count, std::size_t entries, const int* sizes,
                   const double* rate_src, const int* minor_src, LineRates& rates);
  // Turns every chunk into doubles.
  void becomeDoubles(LineRates& rates);

  std::vector<Chunk> chunks;  // in ascending line order
  std::size_t released_chunks = 0;  // the first ones, their arrays freed
  std::unique_ptr<std::uint32_t[]> line_start;  // within the line's chunk
  std::unique_ptr<std::uint32_t[]> block_chunk;  // the chunk of each block's first line
};
