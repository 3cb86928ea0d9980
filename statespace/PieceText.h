// The text of one piece of a file's record area, for reading a large file on
// several threads at once. The record area (from `area_start` to the end of
// the file) is cut at nominal offsets every `piece_bytes` bytes; a piece
// starts at the first line start at or after its nominal offset (the first
// piece at `area_start` itself) and stops where the next piece starts. A
// piece's reader may read past its stop to finish the record it began
// there, so the text grows on demand, up to a bound that keeps the scratch
// memory small whatever the file holds.
#pragma once

#include <cstddef>
#include <memory>

class PieceText {
 public:
  PieceText() = default;
  PieceText(const PieceText&) = delete;
  PieceText& operator=(const PieceText&) = delete;

  // Reads the piece whose nominal range is [from, to) of the open file
  // `fd` of `file_size` bytes, and finds its start and stop. False when
  // that fails (a read error, or a line longer than the bound): the piece
  // is then unusable.
  bool read(int fd, long long file_size, long long area_start, long long from, long long to);

  // The bytes held: file offsets [base(), base() + size()); the byte after
  // them is a NUL, which ends every number scan.
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  long long base() const { return base_; }
  // True when the bytes held reach the end of the file.
  bool atFileEnd() const { return at_end_; }

  long long start() const { return start_; }
  long long stop() const { return stop_; }

  // Reads more bytes after those held (data() may move). False at the end
  // of the file, on a read error, or past the bound.
  bool extend();

 private:
  bool readMore(std::size_t bytes);
  // The first line start at or after `offset`, reading on as needed; -1
  // when the bound or a read error stops the search.
  long long lineStartFrom(long long offset);

  int fd_ = -1;
  long long file_size_ = 0;
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t limit_ = 0;
  long long base_ = 0;
  long long start_ = 0;
  long long stop_ = 0;
  bool at_end_ = false;
};
