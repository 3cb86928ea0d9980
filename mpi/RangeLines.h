// The lines of a text file that start inside one rank's byte range. Ranks
// split a file into equal byte ranges; a line belongs to the rank whose
// range holds the offset of its first byte, so every line is read by
// exactly one rank and no rank reads more than its range plus the rest of
// its last line. Read in blocks through the sequential reader's buffer.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "statespace/BlockBuffer.h"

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
  // The byte after the line (its newline, or a NUL) ends every number scan.
  bool next(std::string_view& line);
  // The file offset of the line that next() returned last.
  long long lineOffset() const { return line_offset; }
  // The file offset up to which the file has been read.
  long long readOffset() const { return in.offsetOf(in.pos); }

  // After next() returned a line: true when some non-space byte follows that
  // line anywhere in the file (also beyond the range).
  bool moreTextAfter();

  // True once reading the file failed (an I/O error). The reads above then
  // stop as at the end of the file, so the caller must refuse what it read.
  bool readFailed() const { return in.read_failed; }

  // The position line (InputPosition.h) for reading that stopped at the end
  // of the file, or where a read error stopped it.
  std::string describeEnd(std::string_view expected) const;

 private:
  bool refill() { return in.refill(file); }

  std::FILE* file = nullptr;
  std::string path;
  long long file_size = 0;
  BlockBuffer in;
  long long stop_offset = 0;
  long long line_offset = 0;
  bool not_regular = false;
};
