// The token steps shared by the readers of file pieces (ArmPiece.h,
// VarPiece.h). A piece is read on the assumption that its text is what the
// single reader would meet; any doubt (a number that does not end at white
// space, a value the file's rules refuse) stops the piece, and the single
// reader takes over there and gives the file's own verdict. So the steps
// here only need to accept what the single reader accepts, never to explain
// a fault.
#pragma once

#include <cstddef>

#include "statespace/NumberGrammar.h"
#include "statespace/PieceText.h"

namespace piece_scan {

// What one step found.
enum class Step { Ok, More, Stop };

// Where the reading of a piece stands, alike for the pieces of both files.
struct PieceBounds {
  long long bytes = 0;         // bytes between the piece's start and stop
  long long first_token = -1;  // offset of its first token; -1: the piece could not be read
  long long parse_end = -1;    // offset of the token after its last record (or the file's end)
  bool stopped = false;        // a record at parse_end could not be read: the single reader decides

  // Before the reading of `text` starts.
  void reset(const PieceText& text) {
    bytes = text.stop() - text.start();
    first_token = -1;
    parse_end = -1;
    stopped = false;
  }
};

// Skips white space from `p`; More when the text held ends first and more
// of the file follows, Ok otherwise (at a token, or at the end of the file
// when p == end).
inline Step skipSpace(const char*& p, const char* end, bool at_file_end) {
  while (grammar::isSpace(*p)) ++p;
  if (p == end && !at_file_end) return Step::More;
  return Step::Ok;
}

// After a number that ended at `stop`: More when the text held ends there
// and more follows (the number may go on), Stop unless the number was valid
// and ends at white space or at the end of the file.
inline Step numberEnd(bool valid, const char* stop, const char* end, bool at_file_end) {
  if (stop == end) return at_file_end ? (valid ? Step::Ok : Step::Stop) : Step::More;
  return valid && grammar::isSpace(*stop) ? Step::Ok : Step::Stop;
}

// An int at `p` (after skipSpace); `p` moves past it when Ok.
inline Step readInt(const char*& p, const char* end, bool at_file_end, int& value) {
  if (p == end) return Step::Stop;
  const char* stop;
  const bool valid = grammar::parseInt(p, stop, value);
  const Step step = numberEnd(valid, stop, end, at_file_end);
  if (step == Step::Ok) p = stop;
  return step;
}

inline Step readDouble(const char*& p, const char* end, bool at_file_end, double& value) {
  if (p == end) return Step::Stop;
  const char* stop;
  const bool valid = grammar::parseDouble(p, stop, value);
  const Step step = numberEnd(valid, stop, end, at_file_end);
  if (step == Step::Ok) p = stop;
  return step;
}

// Where the next record of a piece is.
enum class Next { Record, Done, Unreadable };

// Skips white space from text offset `at` (relative to the text's start),
// reading on when the text held ends first, and moves `at` to the token
// found; its file offset becomes `bounds.parse_end`, and `first_token` for
// the piece's first. Record: a record starts there, before the piece's
// stop; Done: the stop or the file's end is reached; Unreadable: the file
// could not be read on.
inline Next nextRecord(PieceText& text, std::size_t& at, PieceBounds& bounds) {
  for (;;) {
    const char* p = text.data() + at;
    const char* end = text.data() + text.size();
    if (skipSpace(p, end, text.atFileEnd()) == Step::More) {
      if (!text.extend()) return Next::Unreadable;
      continue;
    }
    at = static_cast<std::size_t>(p - text.data());
    const long long offset = text.base() + static_cast<long long>(at);
    if (bounds.first_token < 0) bounds.first_token = offset;
    bounds.parse_end = offset;
    return p == end || offset >= text.stop() ? Next::Done : Next::Record;
  }
}

}  // namespace piece_scan
