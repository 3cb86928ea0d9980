#include "mpi/LineCursor.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where a number that begins at `p` stops: the end of the longest prefix
// that formatted extraction would take in, valid or not.
const char* scanDouble(const char* p, const char* end) {
  if (p != end && (*p == '+' || *p == '-')) ++p;
  bool digits = false;
  while (p != end && isDigit(*p)) {
    ++p;
    digits = true;
  }
  if (p != end && *p == '.') {
    ++p;
    while (p != end && isDigit(*p)) {
      ++p;
      digits = true;
    }
  }
  if (digits && p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    while (p != end && isDigit(*p)) ++p;
  }
  return p;
}

}  // namespace

bool LineCursor::atLineEnd() {
  while (pos != end && isSpace(*pos)) ++pos;
  return pos == end;
}

ReadStatus LineCursor::readInt(int& value) {
  if (atLineEnd()) return ReadStatus::LineEnd;
  const char* first = pos;
  const char* p = pos;
  if (*p == '+' || *p == '-') ++p;
  while (p != end && isDigit(*p)) ++p;
  pos = p;
  if (*first == '+') ++first;
  // from_chars rejects a lone sign, a sign followed by '+', and overflow.
  const auto [ptr, ec] = std::from_chars(first, p, value);
  return ec == std::errc() && ptr == p ? ReadStatus::Ok : ReadStatus::Failed;
}

ReadStatus LineCursor::readDouble(double& value) {
  if (atLineEnd()) return ReadStatus::LineEnd;
  const char* first = pos;
  const char* last = scanDouble(pos, end);
  pos = last;
  if (*first == '+') ++first;
  double parsed;
  const auto [ptr, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Extraction fails on overflow but takes underflow as the nearest value.
    const std::string copy(first, last);
    parsed = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(parsed)) return ReadStatus::Failed;
    value = parsed;
    return ReadStatus::Ok;
  }
  if (ec != std::errc() || ptr != last) return ReadStatus::Failed;
  value = parsed;
  return ReadStatus::Ok;
}

bool LineCursor::readToken(std::string_view& token) {
  if (atLineEnd()) return false;
  const char* p = pos;
  while (p != end && !isSpace(*p)) ++p;
  token = std::string_view(pos, static_cast<std::size_t>(p - pos));
  pos = p;
  return true;
}
