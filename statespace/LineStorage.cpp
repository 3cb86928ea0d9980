#include "statespace/LineStorage.h"

#include <algorithm>
#include <cstring>

void LineStorage::allocateLines(int line_count) {
  chunks.clear();
  released_chunks = 0;
  const auto lines = static_cast<std::size_t>(line_count);
  line_start = std::make_unique_for_overwrite<std::uint32_t[]>(lines);
  block_chunk = std::make_unique_for_overwrite<std::uint32_t[]>((lines >> kBlockShift) + 1);
}

LineStorage::Chunk& LineStorage::newChunk(int first_line, int end_line, std::size_t entries,
                                          RateForm form) {
  Chunk chunk{first_line, end_line, entries, nullptr, nullptr, nullptr};
  if (entries != 0) {
    if (form == RateForm::Coded) {
      chunk.codes = std::make_unique_for_overwrite<std::uint16_t[]>(entries);
    } else {
      chunk.rates = std::make_unique_for_overwrite<double[]>(entries);
    }
    chunk.minor_index = std::make_unique_for_overwrite<int[]>(entries);
  }
  chunks.push_back(std::move(chunk));
  return chunks.back();
}

void LineStorage::indexLines(const int* sizes) {
  const Chunk& chunk = chunks.back();
  const auto index = static_cast<std::uint32_t>(chunks.size() - 1);
  std::uint32_t start = 0;
  for (int line = chunk.first_line; line < chunk.end_line; ++line) {
    line_start[static_cast<std::size_t>(line)] = start;
    // The chunk of a block is the one that holds its first line.
    if ((line & ((1 << kBlockShift) - 1)) == 0) {
      block_chunk[static_cast<std::size_t>(line) >> kBlockShift] = index;
    }
    start += static_cast<std::uint32_t>(sizes[line - chunk.first_line]);
  }
}

void LineStorage::appendLines(int first_line, int line_count, const int* sizes,
                              const double* rate_src, const int* minor_src, LineRates& rates) {
  // Whole lines, as many as one chunk can hold at a time; a line alone
  // always fits, its size being an int.
  int first = 0;
  while (first < line_count) {
    std::size_t entries = 0;
    int stop = first;
    while (stop < line_count &&
           entries + static_cast<std::size_t>(sizes[stop]) <= kMaxChunkEntries) {
      entries += static_cast<std::size_t>(sizes[stop]);
      ++stop;
    }
    appendChunk(first_line + first, stop - first, entries, sizes + first, rate_src, minor_src,
                rates);
    rate_src += entries;
    minor_src += entries;
    first = stop;
  }
}

void LineStorage::appendChunk(int first_line, int line_count, std::size_t entries,
                              const int* sizes, const double* rate_src, const int* minor_src,
                              LineRates& rates) {
  if (rates.coded() && entries != 0) {
    // Codes first, into a chunk of their own; a rate that finds every code
    // taken turns the whole storage into doubles, this chunk in it.
    std::unique_ptr<std::uint16_t[]> codes = std::make_unique_for_overwrite<std::uint16_t[]>(entries);
    CodeTable<double>& table = rates.table();
    bool fits = true;
    for (std::size_t k = 0; k < entries && fits; ++k) {
      const int code = table.codeOf(rate_src[k]);
      fits = code >= 0;
      codes[k] = static_cast<std::uint16_t>(code);
    }
    if (fits) {
      Chunk chunk{first_line, first_line + line_count, entries, nullptr, std::move(codes),
                  std::make_unique_for_overwrite<int[]>(entries)};
      std::memcpy(chunk.minor_index.get(), minor_src, entries * sizeof(int));
      chunks.push_back(std::move(chunk));
      indexLines(sizes);
      return;
    }
    codes.reset();
    becomeDoubles(rates);
  }
  Chunk& chunk = newChunk(first_line, first_line + line_count, entries, rates.form());
  // In the coded form only a chunk without entries gets here.
  if (entries != 0) {
    std::memcpy(chunk.rates.get(), rate_src, entries * sizeof(double));
    std::memcpy(chunk.minor_index.get(), minor_src, entries * sizeof(int));
  }
  indexLines(sizes);
}

void LineStorage::becomeDoubles(LineRates& rates) {
  const double* table = rates.table().values().data();
  // One chunk at a time, so that only one chunk is held twice. The lines
  // keep their starts: an entry's place is the same in either form.
  for (Chunk& chunk : chunks) {
    if (chunk.codes != nullptr) {
      chunk.rates = std::make_unique_for_overwrite<double[]>(chunk.entries);
      for (std::size_t k = 0; k < chunk.entries; ++k) chunk.rates[k] = table[chunk.codes[k]];
    }
    chunk.codes.reset();
  }
  rates.becomeDoubles();
}

void LineStorage::layout(int line_count, const int* sizes, const LineRates& rates) {
  allocateLines(line_count);
  int first = 0;
  while (first < line_count) {
    // Take whole lines until the chunk is full; the first line always fits.
    std::size_t entries = static_cast<std::size_t>(sizes[first]);
    int stop = first + 1;
    while (stop < line_count && entries < kChunkEntries &&
           entries + static_cast<std::size_t>(sizes[stop]) <= kChunkEntries) {
      entries += static_cast<std::size_t>(sizes[stop]);
      ++stop;
    }
    newChunk(first, stop, entries, rates.form());
    indexLines(sizes + first);
    first = stop;
  }
}

void LineStorage::releaseLinesBelow(int line) {
  // The chunks stay in place, without their arrays, so that the index keeps
  // naming the chunks of the lines above.
  while (released_chunks < chunks.size() && chunks[released_chunks].end_line <= line) {
    Chunk& chunk = chunks[released_chunks++];
    chunk.rates.reset();
    chunk.codes.reset();
    chunk.minor_index.reset();
    chunk.entries = 0;
  }
}

void LineStorage::clear() {
  chunks.clear();
  chunks.shrink_to_fit();
  released_chunks = 0;
  line_start.reset();
  block_chunk.reset();
}

std::size_t LineStorage::entryCount() const {
  std::size_t total = 0;
  for (const Chunk& c : chunks) total += c.entries;
  return total;
}
