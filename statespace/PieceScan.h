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

}  // namespace piece_scan
