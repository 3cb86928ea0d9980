#include "mpi/RangeLines.h"

#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

namespace {
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

RangeLines::~RangeLines() {
  if (file != nullptr) std::fclose(file);
}

bool RangeLines::open(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    not_regular = true;
    return false;
  }
  file = std::fopen(path, "r");
  if (file == nullptr) return false;
  file_size = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
  if (file_size <= 0) {
    // Not seekable, or a file (as under /proc) that tells size 0 whatever
    // it holds: read it through to learn its size.
    file_size = 0;
    std::rewind(file);
    char scratch[4096];
    std::size_t got;
    while ((got = std::fread(scratch, 1, sizeof scratch, file)) > 0) file_size += static_cast<long long>(got);
    if (std::ferror(file) != 0) read_failed = true;
  }
  capacity = kBlockSize;
  buffer = std::make_unique_for_overwrite<char[]>(capacity + 1);
  pos = end = buffer.get();
  return true;
}

void RangeLines::setRange(long long first_line, long long stop) {
  pos = end = buffer.get();
  pos_offset = first_line;
  stop_offset = stop;
  eof = fseeko(file, static_cast<off_t>(first_line), SEEK_SET) != 0;
}

long long RangeLines::lineStartFrom(long long offset) {
  if (offset <= 0) return 0;
  if (offset >= file_size) return file_size;
  // The byte before `offset` decides whether it is a line start already.
  setRange(offset - 1, file_size);
  for (;;) {
    if (pos == end && !refill()) return file_size;
    if (void* nl = std::memchr(pos, '\n', static_cast<std::size_t>(end - pos))) {
      return pos_offset + (static_cast<char*>(nl) - pos) + 1;
    }
    pos_offset += end - pos;
    pos = end;
  }
}

bool RangeLines::refill() {
  if (eof) return false;
  const std::size_t kept = static_cast<std::size_t>(end - pos);
  if (kept == capacity) {
    // One line fills the whole buffer: make room for the rest of it.
    auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity + 1);
    std::memcpy(larger.get(), pos, kept);
    buffer = std::move(larger);
    capacity *= 2;
  } else if (pos != buffer.get()) {
    std::memmove(buffer.get(), pos, kept);
  }
  const std::size_t got = std::fread(buffer.get() + kept, 1, capacity - kept, file);
  pos = buffer.get();
  end = pos + kept + got;
  if (got == 0) {
    eof = true;
    if (std::ferror(file) != 0) read_failed = true;
  }
  return got != 0;
}

bool RangeLines::next(std::string_view& line) {
  if (pos_offset >= stop_offset) return false;
  if (pos == end && !refill()) return false;
  std::size_t scanned = 0;
  for (;;) {
    const std::size_t available = static_cast<std::size_t>(end - pos);
    if (void* nl = std::memchr(pos + scanned, '\n', available - scanned)) {
      const std::size_t length = static_cast<std::size_t>(static_cast<char*>(nl) - pos);
      line = std::string_view(pos, length);
      pos += length + 1;
      pos_offset += static_cast<long long>(length + 1);
      return true;
    }
    scanned = available;
    if (!refill()) {
      // The last line of the file, without a newline.
      line = std::string_view(pos, available);
      pos = end;
      pos_offset += static_cast<long long>(available);
      return available != 0;
    }
  }
}

bool RangeLines::moreTextAfter() {
  for (;;) {
    while (pos != end) {
      if (!isSpace(*pos)) return true;
      ++pos;
      ++pos_offset;
    }
    if (!refill()) return false;
  }
}
