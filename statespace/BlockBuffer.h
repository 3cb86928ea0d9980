// The unread bytes of a file read in large blocks, shared by the token
// reader of the sequential solver and the line reader of the distributed
// one. Unread data lies in [pos, end); *end is always a NUL, which no
// number or token scan takes in, so scans test no bound.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

class BlockBuffer {
 public:
  // The size of one read, and of the buffer once a file is that large.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  BlockBuffer() = default;
  BlockBuffer(const BlockBuffer&) = delete;
  BlockBuffer& operator=(const BlockBuffer&) = delete;

  // Empties the buffer for reading from file offset `offset`, with room for
  // at least `bytes` bytes of data (a larger buffer is kept). A read error
  // already met stays recorded.
  void start(std::size_t bytes, long long offset);
  // Empties the buffer and lets no byte be added (a closed file).
  void stop();

  // Keeps the bytes from `pos` to `end`, moves them to the front and reads
  // more after them from `file`; when they fill the whole buffer (one token
  // or line that long), the buffer doubles. False when no byte could be
  // added: then `eof` is set, and `read_failed` too when that was an error,
  // which the caller must not take for the end of the file.
  bool refill(std::FILE* file);

  char* begin() const { return data.get(); }
  // The file offset of a byte in the buffer.
  long long offsetOf(const char* p) const { return first_offset + (p - data.get()); }

  char* pos = &sentinel;
  char* end = &sentinel;
  bool eof = true;
  bool read_failed = false;

 private:
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;    // bytes of data the buffer can hold
  long long first_offset = 0;  // file offset of the buffer's first byte
  char sentinel = '\0';
};
