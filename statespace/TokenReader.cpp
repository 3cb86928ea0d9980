#include "statespace/TokenReader.h"

#include <algorithm>
#include <sys/stat.h>

#include "statespace/InputPosition.h"

TokenReader::~TokenReader() { close(); }

bool TokenReader::open(const char* path) { return openAt(path, 0); }

bool TokenReader::openAt(const char* path, long long offset) {
  close();
  not_regular = false;
  in.read_failed = false;
  // Checked before opening: opening a pipe would block, and a device or a
  // directory never ends the way a file does.
  struct stat info;
  if (stat(path, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    not_regular = true;
    return false;
  }
  file = std::fopen(path, "r");
  if (file == nullptr) return false;
  if (offset != 0 && std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    close();
    return false;
  }
  path_ = path;
  file_size = static_cast<long long>(info.st_size);
  // A small file needs no full block: one more byte than it holds lets the
  // first read see its end (a file that grows meanwhile still reads whole).
  const long long left = std::max<long long>(0, file_size - offset);
  in.start(std::min<std::size_t>(kBlockSize, static_cast<std::size_t>(left) + 1), offset);
  return true;
}

void TokenReader::close() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  file_size = -1;
  in.stop();
  hit_end = false;
}

bool TokenReader::readToken(std::string& token) {
  token.clear();
  if (!skipSpace()) return false;
  for (;;) {
    const char* p = in.pos;
    while (p != in.end && !grammar::isSpace(*p)) ++p;
    token.append(in.pos, static_cast<std::size_t>(p - in.pos));
    in.pos = const_cast<char*>(p);
    if (p != in.end || !in.refill(file)) return true;
  }
}

std::string TokenReader::describePosition(const char* expected) {
  if (file == nullptr || in.begin() == nullptr) return positionLine(path_, expected);
  // The token around the present position, or none at the end of the data.
  const char* first = hit_end ? in.end : tokenStart(in.begin(), in.pos);
  const long long offset = in.offsetOf(first);
  if (hit_end || first == in.end) {
    return positionLine(path_, offset, in.read_failed ? kAtReadError : kAtFileEnd, expected);
  }
  return positionLine(path_, offset, quotedToken(first, in.end), expected);
}

bool TokenReader::readIntSlow(int& value) {
  // The number reached the end of the block: gather the rest of it.
  for (;;) {
    const std::size_t offset = static_cast<std::size_t>(in.end - in.pos);
    if (!in.refill(file)) break;
    const char* p = in.pos + offset;
    while (grammar::isDigit(*p)) ++p;
    if (p != in.end || in.eof) break;
  }
  const char* p = in.pos;
  if (*p == '+' || *p == '-') ++p;
  while (grammar::isDigit(*p)) ++p;
  const char* first = in.pos;
  in.pos = const_cast<char*>(p);
  return grammar::toInt(first, p, value);
}

bool TokenReader::readDoubleSlow(double& value) {
  for (;;) {
    if (!in.refill(file)) break;
    if (grammar::scanDouble(in.pos) != in.end || in.eof) break;
  }
  const char* first = in.pos;
  const char* last = grammar::scanDouble(first);
  in.pos = const_cast<char*>(last);
  return grammar::toDouble(first, last, value);
}
