/*
 * Reads one rank's lines through a BlockBuffer. open measures the file, lineStartFrom moves a
 * range boundary forward to a line start, setRange points the buffer and the stream at the range's
 * first line, and next hands out lines until one starts at or past the stop offset.
 */
#include "mpi/RangeLines.h"

#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

#include "statespace/InputPosition.h"
#include "statespace/NumberGrammar.h"

RangeLines::~RangeLines() {
  if (file != nullptr) std::fclose(file);
}

bool RangeLines::open(const char* path) {
  struct stat info;
  // stat is called before fopen so that a FIFO is refused without blocking in the open.
  if (stat(path, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    not_regular = true;
    return false;
  }
  file = std::fopen(path, "r");
  if (file == nullptr) return false;
  this->path = path;
  file_size = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
  if (file_size <= 0) {
    // Not seekable, or a file (as under /proc) that tells size 0 whatever
    // it holds: read it through to learn its size.
    file_size = 0;
    std::rewind(file);
    char scratch[4096];
    std::size_t got;
    while ((got = std::fread(scratch, 1, sizeof scratch, file)) > 0) file_size += static_cast<long long>(got);
    if (std::ferror(file) != 0) in.read_failed = true;
  }
  in.start(BlockBuffer::kBlockSize, 0);
  return true;
}

void RangeLines::setRange(long long first_line, long long stop) {
  in.start(BlockBuffer::kBlockSize, first_line);
  stop_offset = stop;
  // A failed seek marks the buffer as ended, so next returns no line.
  in.eof = fseeko(file, static_cast<off_t>(first_line), SEEK_SET) != 0;
}

long long RangeLines::lineStartFrom(long long offset) {
  if (offset <= 0) return 0;
  if (offset >= file_size) return file_size;
  // The byte before `offset` decides whether it is a line start already.
  setRange(offset - 1, file_size);
  for (;;) {
    if (in.pos == in.end && !refill()) return file_size;
    if (void* nl = std::memchr(in.pos, '\n', static_cast<std::size_t>(in.end - in.pos))) {
      return in.offsetOf(static_cast<char*>(nl)) + 1;
    }
    in.pos = in.end;
  }
}

bool RangeLines::next(std::string_view& line) {
  // Only a line's first byte is tested against the stop, so the range's last line may run past it.
  if (in.offsetOf(in.pos) >= stop_offset) return false;
  if (in.pos == in.end && !refill()) return false;
  std::size_t scanned = 0;
  for (;;) {
    const std::size_t available = static_cast<std::size_t>(in.end - in.pos);
    line_offset = in.offsetOf(in.pos);
    // After a refill, the search skips the bytes it has already scanned.
    if (void* nl = std::memchr(in.pos + scanned, '\n', available - scanned)) {
      const std::size_t length = static_cast<std::size_t>(static_cast<char*>(nl) - in.pos);
      line = std::string_view(in.pos, length);
      in.pos += length + 1;
      return true;
    }
    scanned = available;
    if (!refill()) {
      // The last line of the file, without a newline.
      line = std::string_view(in.pos, available);
      in.pos = in.end;
      // An empty tail gives no line, so a file ending in a newline yields no extra empty line.
      return available != 0;
    }
  }
}

bool RangeLines::moreTextAfter() {
  for (;;) {
    while (in.pos != in.end) {
      // The spaces passed are consumed, so a later read starts at the first non-space byte.
      if (!grammar::isSpace(*in.pos)) return true;
      ++in.pos;
    }
    if (!refill()) return false;
  }
}

std::string RangeLines::describeEnd(std::string_view expected) const {
  if (readFailed()) return positionLine(path, readOffset(), kAtReadError, expected);
  return positionLine(path, file_size, kAtFileEnd, expected);
}
