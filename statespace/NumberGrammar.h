// The grammar of the numbers in the state-space files, shared by the token
// reader of the sequential solver and the line cursor of the distributed
// one, with the acceptance rules of formatted stream extraction: a number is
// parsed from the start of a token and stops right after its longest
// acceptable prefix, so "12x" gives 12 and leaves "x". A number without
// digits, or one that overflows, is refused. The parsers need a character
// after the data that no number takes in (a NUL or a line end), so that the
// hot loops test no bound.
#pragma once

#include <cstdint>

namespace grammar {

inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where a number that begins at `p` stops: the end of the longest prefix
// that extraction would take in, valid or not.
const char* scanDouble(const char* p);
// Optional sign and decimal digits in [first, last), within int's range.
bool toInt(const char* first, const char* last, int& value);
// [first, last) as scanDouble delimits it; underflow gives the nearest
// value, overflow is refused.
bool toDouble(const char* first, const char* last, double& value);

// An int from `p` (not white space): `stop` is set to where it ends, valid
// or not, and the result says whether it is valid.
inline bool parseInt(const char* p, const char*& stop, int& value) {
  const char* const first = p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  unsigned magnitude = 0;
  while (isDigit(*p)) magnitude = magnitude * 10 + static_cast<unsigned>(*p++ - '0');
  stop = p;
  const auto count = p - digits;
  if (count == 0 || count > 9) [[unlikely]] return toInt(first, p, value);
  // Up to nine digits cannot overflow.
  value = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
  return true;
}

// A double from `p` (not white space): optional sign, digits with an
// optional fraction (at least one digit in all), and an optional exponent
// whose digits are then required.
inline bool parseDouble(const char* p, const char*& stop, double& value) {
  static constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Fast path: no exponent, at most 15 significant digits and at most 22
  // fraction digits. The digits form an integer below 2^53 and the power of
  // ten is exact, so one division rounds exactly as a full conversion.
  const char* const first = p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* from = p;
  std::uint64_t mantissa = 0;
  while (isDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
  long digits = p - from;
  long fraction = 0;
  if (*p == '.') {
    const char* dot = ++p;
    while (isDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    fraction = p - dot;
    digits += fraction;
  }
  if (*p != 'e' && *p != 'E' && digits > 0 && digits <= 15 && fraction <= 22) {
    double magnitude = static_cast<double>(mantissa);
    if (fraction != 0) magnitude /= kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    stop = p;
    return true;
  }
  stop = scanDouble(first);
  return toDouble(first, stop, value);
}

}  // namespace grammar
