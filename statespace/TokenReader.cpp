#include "statespace/TokenReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

TokenReader::~TokenReader() { close(); }

bool TokenReader::open(const char* path) {
  close();
  not_regular = false;
  read_failed = false;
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
  path_ = path;
  file_size = static_cast<long long>(info.st_size);
  buffer_offset = 0;
  // A small file needs no full block: one more byte than it holds lets the
  // first read see its end (a file that grows meanwhile still reads whole).
  const std::size_t wanted =
      std::min<std::size_t>(kBlockSize, static_cast<std::size_t>(info.st_size) + 1);
  if (!buffer || capacity < wanted) {
    capacity = wanted;
    buffer = std::make_unique_for_overwrite<char[]>(capacity + 1);
  }
  pos = end = buffer.get();
  *end = '\0';
  eof = false;
  return true;
}

void TokenReader::close() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  file_size = -1;
  pos = end = &sentinel;
  eof = true;
  hit_end = false;
}

bool TokenReader::refill() {
  if (eof) return false;
  const std::size_t kept = static_cast<std::size_t>(end - pos);
  // Taken before the bytes move: growing frees the block that `pos` points into.
  buffer_offset += pos - buffer.get();
  if (kept == capacity) {
    // One token fills the whole buffer: make room for the rest of it.
    auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity + 1);
    std::memcpy(larger.get(), pos, kept);
    buffer = std::move(larger);
    capacity *= 2;
  } else if (pos != buffer.get()) {
    std::memmove(buffer.get(), pos, kept);
  }
  const std::size_t got = std::fread(buffer.get() + kept, 1, capacity - kept, file);
  pos = buffer.get();
  end = pos + kept + got;
  *end = '\0';
  if (got == 0) {
    eof = true;
    // An error is not the end of the file: the caller must not take what
    // was read so far as the whole of it.
    if (std::ferror(file) != 0) read_failed = true;
  }
  return got != 0;
}

bool TokenReader::readToken(std::string& token) {
  token.clear();
  if (!skipSpace()) return false;
  for (;;) {
    const char* p = pos;
    while (p != end && !isSpace(*p)) ++p;
    token.append(pos, static_cast<std::size_t>(p - pos));
    pos = const_cast<char*>(p);
    if (p != end || !refill()) return true;
  }
}

std::string TokenReader::describePosition(const char* expected) {
  std::string where = "  in " + path_;
  if (file == nullptr || buffer == nullptr) return where + ": expected " + expected + "\n";
  // The token around the present position: back to its start within the
  // buffer, then on to the next white space.
  const char* first = hit_end ? end : pos;
  while (first > buffer.get() && first != end && !isSpace(first[-1])) --first;
  if (!hit_end && first == end && pos != buffer.get() && !isSpace(pos[-1])) {
    // Just after the last token of the file: that token is the one meant.
    first = pos;
    while (first > buffer.get() && !isSpace(first[-1])) --first;
  }
  const char* last = first;
  while (last != end && !isSpace(*last) && last - first < 40) ++last;
  const long long offset = buffer_offset + (first - buffer.get());
  long long line = 1;
  if (std::FILE* again = std::fopen(path_.c_str(), "r")) {
    char block[1 << 16];
    for (long long left = offset; left > 0;) {
      const std::size_t want =
          static_cast<std::size_t>(left < static_cast<long long>(sizeof block) ? left : sizeof block);
      const std::size_t got = std::fread(block, 1, want, again);
      if (got == 0) break;
      line += std::count(block, block + got, '\n');
      left -= static_cast<long long>(got);
    }
    std::fclose(again);
  }
  std::string token;
  if (first == end || hit_end) {
    token = read_failed ? "a read error" : "the end of the file";
  } else {
    token = "\"";
    for (const char* c = first; c != last; ++c) {
      const unsigned char u = static_cast<unsigned char>(*c);
      token += (u < 0x20 || u == 0x7f) ? '?' : *c;
    }
    token += "\"";
  }
  return where + ", line " + std::to_string(line) + ", at " + token + ": expected " + expected +
         "\n";
}

const char* TokenReader::scanDouble(const char* p) {
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (isDigit(*p)) {
    ++p;
    digits = true;
  }
  if (*p == '.') {
    ++p;
    while (isDigit(*p)) {
      ++p;
      digits = true;
    }
  }
  if (digits && (*p == 'e' || *p == 'E')) {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    while (isDigit(*p)) ++p;
  }
  return p;
}

bool TokenReader::convertInt(const char* first, const char* last, int& value) {
  pos = const_cast<char*>(last);
  if (*first == '+') ++first;
  // from_chars rejects a lone sign, a sign followed by '+', and overflow.
  const auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

bool TokenReader::convertDouble(const char* first, const char* last, double& value) {
  pos = const_cast<char*>(last);
  if (*first == '+') ++first;
  double parsed;
  const auto [ptr, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Extraction fails on overflow but takes underflow as the nearest value.
    std::string copy(first, last);
    parsed = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(parsed)) return false;
    value = parsed;
    return true;
  }
  // A mantissa without digits, or an exponent without digits ("1e"), leaves
  // part of the scanned prefix unconverted: extraction fails there too.
  if (ec != std::errc() || ptr != last) return false;
  value = parsed;
  return true;
}

bool TokenReader::readIntSlow(int& value) {
  // The number reached the end of the block: gather the rest of it.
  for (;;) {
    const std::size_t offset = static_cast<std::size_t>(end - pos);
    if (!refill()) break;
    const char* p = pos + offset;
    while (isDigit(*p)) ++p;
    if (p != end || eof) break;
  }
  const char* p = pos;
  if (*p == '+' || *p == '-') ++p;
  while (isDigit(*p)) ++p;
  return convertInt(pos, p, value);
}

bool TokenReader::readDoubleSlow(double& value) {
  for (;;) {
    if (!refill()) break;
    if (scanDouble(pos) != end || eof) break;
  }
  return convertDouble(pos, scanDouble(pos), value);
}
