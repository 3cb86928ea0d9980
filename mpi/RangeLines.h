// The lines of a text file that start inside one rank's byte range. Ranks
// split a file into equal byte ranges; a line belongs to the rank whose
// range holds the offset of its first byte, so every line is read by
// exactly one rank and no rank reads more than its range plus the rest of
// its last line.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

class RangeLines {
 public:
  RangeLines() = default;
  RangeLines(const RangeLines&) = delete;
  RangeLines& operator=(const RangeLines&) = delete;
  ~RangeLines();

  // False when the file cannot be opened for reading or is not a regular
  // file: opening a pipe would wait for a writer, and a device never ends.
  bool open(const char* path);
  // After a failed open: true when the path exists but is not a regular file.
  bool notRegularFile() const { return not_regular; }
  // Size in bytes (the file is read to its end to learn it when seeking to
  // its end fails or tells 0).
  long long size() const { return file_size; }

  // Reads the lines whose first byte lies in [first_line, stop); first_line
  // must itself be the offset of a line start or of a record start.
  void setRange(long long first_line, long long stop);

  // The offset of the first line start at or after `offset` (a line start is
  // 0 or the byte after a newline), or the file size when there is none.
  long long lineStartFrom(long long offset);

  // The next line of the range, without its newline; false after the last.
  bool next(std::string_view& line);

  // After next() returned a line: true when some non-space byte follows that
  // line anywhere in the file (also beyond the range).
  bool moreTextAfter();

  // True once reading the file failed (an I/O error). The reads above then
  // stop as at the end of the file, so the caller must refuse what it read.
  bool readFailed() const { return read_failed; }

 private:
  // Moves the unread bytes to the front and appends more; false at the end.
  bool refill();

  std::FILE* file = nullptr;
  long long file_size = 0;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  char* pos = nullptr;   // next unread byte
  char* end = nullptr;   // end of the data in the buffer
  long long pos_offset = 0;  // file offset of `pos`
  long long stop_offset = 0;
  bool eof = true;
  bool read_failed = false;
  bool not_regular = false;
};
