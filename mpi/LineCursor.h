// Numbers read from one line of a state-space file, with the acceptance
// rules of the sequential reader: a number is parsed from the start of the
// next token and the cursor stops right after it, so "12x" reads 12 and the
// next read fails on "x". A number without digits, or one that overflows, is
// a failed read. The end of the line is told apart from a failed read,
// because the parallel readers must know whether a record ends with its line.
#pragma once

#include <string_view>

enum class ReadStatus {
  Ok,
  LineEnd,  // nothing but white space left on the line
  Failed,   // a token that is not the expected number
};

class LineCursor {
 public:
  explicit LineCursor(std::string_view line) : pos(line.data()), end(line.data() + line.size()) {}

  // Optional sign and decimal digits, within int's range.
  ReadStatus readInt(int& value);
  // Optional sign, digits with an optional fraction, optional exponent.
  ReadStatus readDouble(double& value);
  // The next run of non-space characters.
  bool readToken(std::string_view& token);
  // True when nothing but white space is left on the line.
  bool atLineEnd();
  // Bytes read so far from the line that begins at `line_begin`.
  long long consumed(const char* line_begin) const { return pos - line_begin; }

 private:
  const char* pos;
  const char* end;
};
