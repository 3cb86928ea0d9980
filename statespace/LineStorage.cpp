#include "statespace/LineStorage.h"

#include <algorithm>
#include <cstring>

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

void LineStorage::pointLines(const Chunk& chunk, const int* sizes, int** minor_index,
                             LineRates& rates) {
  int* m = chunk.minor_index.get();
  double* r = chunk.rates.get();
  std::uint16_t* c = chunk.codes.get();
  const bool coded = rates.coded();
  for (int line = chunk.first_line; line < chunk.end_line; ++line) {
    minor_index[line] = m;
    if (coded) {
      rates.codes()[line] = c;
    } else {
      rates.values()[line] = r;
    }
    // A chunk without entries has no arrays; its lines keep null pointers.
    if (m != nullptr) {
      const int size = sizes[line - chunk.first_line];
      m += size;
      if (coded) {
        c += size;
      } else {
        r += size;
      }
    }
  }
}

void LineStorage::appendLines(int first_line, int line_count, const int* sizes,
                              const double* rate_src, const int* minor_src, int** minor_index,
                              LineRates& rates) {
  std::size_t entries = 0;
  for (int k = 0; k < line_count; ++k) entries += static_cast<std::size_t>(sizes[k]);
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
      pointLines(chunks.back(), sizes, minor_index, rates);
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
  pointLines(chunk, sizes, minor_index, rates);
}

void LineStorage::becomeDoubles(LineRates& rates) {
  const double* table = rates.table().values().data();
  std::unique_ptr<double*[]> starts =
      std::make_unique_for_overwrite<double*[]>(static_cast<std::size_t>(rates.lineCount()));
  // One chunk at a time, so that only one chunk is held twice.
  for (Chunk& chunk : chunks) {
    if (chunk.codes != nullptr) {
      chunk.rates = std::make_unique_for_overwrite<double[]>(chunk.entries);
      for (std::size_t k = 0; k < chunk.entries; ++k) chunk.rates[k] = table[chunk.codes[k]];
    }
    for (int line = chunk.first_line; line < chunk.end_line; ++line) {
      const std::uint16_t* start = rates.codes()[line];
      starts[line] = start == nullptr ? nullptr : chunk.rates.get() + (start - chunk.codes.get());
    }
    chunk.codes.reset();
  }
  rates.becomeDoubles(std::move(starts));
}

void LineStorage::layout(int line_count, const int* sizes, int** minor_index, LineRates& rates) {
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
    const Chunk& chunk = newChunk(first, stop, entries, rates.form());
    pointLines(chunk, sizes + first, minor_index, rates);
    first = stop;
  }
}

void LineStorage::releaseLinesBelow(int line) {
  auto keep = std::find_if(chunks.begin(), chunks.end(),
                           [line](const Chunk& c) { return c.end_line > line; });
  chunks.erase(chunks.begin(), keep);
}

void LineStorage::clear() {
  chunks.clear();
  chunks.shrink_to_fit();
}

std::size_t LineStorage::entryCount() const {
  std::size_t total = 0;
  for (const Chunk& c : chunks) total += c.entries;
  return total;
}
