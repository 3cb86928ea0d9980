// Fast reader of white-space-separated tokens from a file: large fread blocks
// instead of stream extraction, with the number grammar of NumberGrammar.h.
// A number that fails leaves the reader right after the part of it that was
// scanned. Tokens may straddle block boundaries.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "statespace/BlockBuffer.h"
#include "statespace/NumberGrammar.h"

class TokenReader {
 public:
  static constexpr std::size_t kBlockSize = BlockBuffer::kBlockSize;

  TokenReader() = default;
  TokenReader(const TokenReader&) = delete;
  TokenReader& operator=(const TokenReader&) = delete;
  ~TokenReader();

  // False when the file cannot be opened for reading or is not a regular
  // file (a directory, a pipe, a device): only a regular file has an end.
  bool open(const char* path);
  // The same, reading from file offset `offset` on; the byte there must
  // start a token or be white space, so that a position line names whole
  // tokens.
  bool openAt(const char* path, long long offset);
  // After a failed open: true when the path exists but is not a regular file.
  bool notRegularFile() const { return not_regular; }
  // True once reading the file failed (an I/O error), as opposed to its end.
  bool readFailed() const { return in.read_failed; }

  // One line for a message that says where reading stopped: the file, the
  // line number and the token at the present position, and `expected`
  // (InputPosition.h).
  std::string describePosition(const char* expected);
  void close();

  // Size in bytes when the file is a regular file, otherwise -1.
  long long fileSize() const { return file_size; }
  // The file offset of the next unread byte, and the offset up to which the
  // file has been read into the buffer.
  long long offset() const { return in.offsetOf(in.pos); }
  long long readUpTo() const { return in.offsetOf(in.end); }
  // True when the next unread byte is white space or the end of the file:
  // the last token read stopped where its text did.
  bool atTokenBoundary() {
    if (in.pos == in.end && !in.refill(file)) return true;
    return grammar::isSpace(*in.pos);
  }

  // Skips white space; true when nothing but white space is left.
  bool atEnd() { return !skipSpace(); }

  // Optional sign ('+' or '-') and decimal digits, within int's range.
  bool readInt(int& value) {
    if (!skipSpace()) return false;
    const char* stop;
    const bool valid = grammar::parseInt(in.pos, stop, value);
    // The number reached the end of the block: the rest of it is still unread.
    if (stop == in.end && !in.eof) [[unlikely]] return readIntSlow(value);
    in.pos = const_cast<char*>(stop);
    return valid;
  }

  // A double as NumberGrammar.h reads it.
  bool readDouble(double& value) {
    if (!skipSpace()) return false;
    const char* stop;
    const bool valid = grammar::parseDouble(in.pos, stop, value);
    if (stop == in.end && !in.eof) [[unlikely]] return readDoubleSlow(value);
    in.pos = const_cast<char*>(stop);
    return valid;
  }

  // The next run of non-space characters; false at the end of the input.
  bool readToken(std::string& token);

 private:
  // Leaves `in.pos` on the next non-space character; false at the end.
  bool skipSpace() {
    for (;;) {
      while (grammar::isSpace(*in.pos)) ++in.pos;
      if (in.pos != in.end) return true;
      if (!in.refill(file)) {
        hit_end = true;
        return false;
      }
    }
  }

  bool readIntSlow(int& value);
  bool readDoubleSlow(double& value);

  std::FILE* file = nullptr;
  std::string path_;
  long long file_size = -1;  // taken when the file is opened
  bool not_regular = false;
  bool hit_end = false;  // a read found nothing but white space left
  BlockBuffer in;
};
