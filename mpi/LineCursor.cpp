/*
 * Each read first skips white space through atLineEnd, so LineEnd means only blanks were left on
 * the line. Reads then move pos to where the grammar stopped, and place and describePosition turn
 * pos into a file offset and a quoted token for error lines.
 */
#include "mpi/LineCursor.h"

#include "statespace/InputPosition.h"
#include "statespace/NumberGrammar.h"

bool LineCursor::atLineEnd() {
  while (pos != end && grammar::isSpace(*pos)) ++pos;
  return pos == end;
}

ReadStatus LineCursor::readInt(int& value) {
  if (atLineEnd()) return ReadStatus::LineEnd;
  const char* stop;
  const bool valid = grammar::parseInt(pos, stop, value);
  // pos moves to where the scan stopped, even when the read fails.
  pos = stop;
  return valid ? ReadStatus::Ok : ReadStatus::Failed;
}

ReadStatus LineCursor::readDouble(double& value) {
  if (atLineEnd()) return ReadStatus::LineEnd;
  const char* stop;
  const bool valid = grammar::parseDouble(pos, stop, value);
  pos = stop;
  return valid ? ReadStatus::Ok : ReadStatus::Failed;
}

bool LineCursor::readToken(std::string_view& token) {
  if (atLineEnd()) return false;
  const char* p = pos;
  while (p != end && !grammar::isSpace(*p)) ++p;
  // The token runs up to the next space or the line's end; pos is left just past it.
  token = std::string_view(pos, static_cast<std::size_t>(p - pos));
  pos = p;
  return true;
}

LineCursor::Place LineCursor::place() const {
  const char* first = tokenStart(begin, pos);
  return {line_offset + (first - begin), quotedToken(first, end)};
}

std::string LineCursor::describePosition(const std::string& path,
                                         std::string_view expected) const {
  const Place here = place();
  return positionLine(path, here.offset, here.token, expected);
}
