#include "statespace/BlockBuffer.h"

#include <cstring>

#include "report/RunProgress.h"

void BlockBuffer::start(std::size_t bytes, long long offset) {
  if (!data || capacity < bytes) {
    capacity = bytes;
    data = std::make_unique_for_overwrite<char[]>(capacity + 1);
  }
  first_offset = offset;
  pos = end = data.get();
  *end = '\0';
  eof = false;
}

void BlockBuffer::stop() {
  pos = end = &sentinel;
  eof = true;
}

bool BlockBuffer::refill(std::FILE* file) {
  if (eof) return false;
  const std::size_t kept = static_cast<std::size_t>(end - pos);
  // Taken before the bytes move: growing frees the block that `pos` points into.
  first_offset += pos - data.get();
  if (kept == capacity) {
    auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity + 1);
    std::memcpy(larger.get(), pos, kept);
    data = std::move(larger);
    capacity *= 2;
  } else if (pos != data.get()) {
    std::memmove(data.get(), pos, kept);
  }
  const std::size_t got = std::fread(data.get() + kept, 1, capacity - kept, file);
  // Once per block, never per number: the terminal's line shows the bytes.
  runProgress().addBytesRead(static_cast<long long>(got));
  pos = data.get();
  end = pos + kept + got;
  *end = '\0';
  if (got == 0) {
    eof = true;
    if (std::ferror(file) != 0) read_failed = true;
  }
  return got != 0;
}
