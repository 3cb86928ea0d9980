/*
 * Holds the two var_rules checks that are not inline: the first record's state, taken from the
 * token that ended the name list, and the message line for a header name that cannot be used or is
 * repeated.
 */
#include "statespace/VarRecordRules.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "statespace/PVNameFault.h"

namespace var_rules {

// Examples: "+12" gives 12, but "-0" gives 0 like any negative, since the sign alone makes the
// state invalid.
int firstRecordState(std::string_view token) {
  const char* p = token.data();
  const char* stop = p + token.size();
  if (p == stop) return 1;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (p == stop || !std::isdigit(static_cast<unsigned char>(*p))) return 1;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(p, stop, value);
  if (ec != std::errc() || negative) return 0;
  return value;
}

// A pvNameFault takes precedence: a bad name that is also repeated gets only its fault line. An
// empty result means the name can be used.
std::string nameFaultLine(std::string_view name, bool repeated) {
  const std::string quoted = "  the performance variable name \"" + std::string(name) + "\" ";
  if (const char* fault = pvNameFault(name)) return quoted + fault + "\n";
  if (repeated) return quoted + "is given more than once\n";
  return {};
}

}  // namespace var_rules
