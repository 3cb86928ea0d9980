// Numbers read from one line of a state-space file, by the number grammar
// the sequential reader uses (NumberGrammar.h). The end of the line is told
// apart from a failed read, because the parallel readers must know whether a
// record ends with its line. The byte after the line must end every number
// scan (its newline, or a NUL), as RangeLines leaves it.
#pragma once

#include <string>
#include <string_view>

enum class ReadStatus {
  Ok,
  LineEnd,  // nothing but white space left on the line
  Failed,   // a token that is not the expected number
};

class LineCursor {
 public:
  // `offset`: the file offset of the line's first byte.
  LineCursor(std::string_view line, long long offset)
      : begin(line.data()), pos(line.data()), end(line.data() + line.size()), line_offset(offset) {}

  // Optional sign and decimal digits, within int's range.
  ReadStatus readInt(int& value);
  // Optional sign, digits with an optional fraction, optional exponent.
  ReadStatus readDouble(double& value);
  // The next run of non-space characters.
  bool readToken(std::string_view& token);
  // True when nothing but white space is left on the line.
  bool atLineEnd();
  // The file offset of the present position.
  long long offset() const { return line_offset + (pos - begin); }

  // The token at the present position, as a position line shows it, and
  // the file offset where it starts.
  struct Place {
    long long offset;
    std::string token;
  };
  Place place() const;

  // The position line (InputPosition.h) for the token at the present
  // position of the file at `path`.
  std::string describePosition(const std::string& path, std::string_view expected) const;

 private:
  const char* begin;
  const char* pos;
  const char* end;
  long long line_offset;
};
