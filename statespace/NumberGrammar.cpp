#include "statespace/NumberGrammar.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace grammar {

const char* scanDouble(const char* p) {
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

bool toInt(const char* first, const char* last, int& value) {
  if (first != last && *first == '+') ++first;
  // from_chars rejects a lone sign, a sign followed by '+', and overflow.
  const auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

bool toDouble(const char* first, const char* last, double& value) {
  if (first != last && *first == '+') ++first;
  double parsed;
  const auto [ptr, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Extraction fails on overflow but takes underflow as the nearest value.
    const std::string copy(first, last);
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

}  // namespace grammar
