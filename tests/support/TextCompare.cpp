/*
 * Compares and normalises program output for golden tests. firstDifference walks two texts line by
 * line and reports the first pair that parts, and maskVolatile replaces the value on start, finish
 * and time lines with <masked>, but only when that value has the exact shape the program writes. A
 * table pairs each line prefix with its shape check.
 */
#include "support/TextCompare.h"

#include <cctype>
#include <sstream>

namespace testsupport {

namespace {

// A fixed-point number as "%lf" writes a time: digits, a point, six digits.
bool isSeconds(const std::string& text) {
  const std::size_t point = text.find('.');
  // Example: "12.000000" has its point at 2 and size 9, and 9 - 2 = 7 passes; "1.0" gives 2 and
  // fails. A leading point or a sign also fails.
  if (point == std::string::npos || point == 0 || text.size() - point != 7) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != point && std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  return true;
}

struct VolatileLine {
  const char* prefix;
  bool (*shape)(const std::string&);
};

const VolatileLine kVolatileLines[] = {
    {"Started: ", isClockTime},
    {"Finished: ", isClockTime},
    {"Computation Time (seconds): ", isSeconds},
    {"User Time (seconds): ", isSeconds},
    {"System Time (seconds): ", isSeconds},
};

}  // namespace

bool isClockTime(const std::string& text) {
  // A: capital letter, a: small letter, 9: digit, _: digit or blank.
  static const std::string shape = "Aaa Aaa _9 99:99:99 9999";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    bool ok = false;
    switch (shape[i]) {
      case 'A': ok = std::isupper(c) != 0; break;
      case 'a': ok = std::islower(c) != 0; break;
      case '9': ok = std::isdigit(c) != 0; break;
      case '_': ok = std::isdigit(c) != 0 || c == ' '; break;
      default: ok = c == static_cast<unsigned char>(shape[i]); break;
    }
    if (!ok) return false;
  }
  return true;
}

std::string firstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected);
  std::istringstream a(actual);
  std::string el;
  std::string al;
  for (int line = 1;; ++line) {
    const bool more_e = static_cast<bool>(std::getline(e, el));
    const bool more_a = static_cast<bool>(std::getline(a, al));
    if (!more_e && !more_a) break;
    if (more_e != more_a || el != al) {
      return "line " + std::to_string(line) + "\n  expected: [" + (more_e ? el : "<end>") +
             "]\n  actual:   [" + (more_a ? al : "<end>") + "]";
    }
  }
  // Texts equal line by line can still differ in whether the last line ends with a newline,
  // because getline drops it.
  return expected == actual ? "" : "texts differ in the final newline";
}

std::string maskVolatile(const std::string& text) {
  std::string masked;
  masked.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool has_newline = end != std::string::npos;
    if (!has_newline) end = text.size();
    std::string line = text.substr(start, end - start);
    for (const VolatileLine& v : kVolatileLines) {
      const std::string prefix = v.prefix;
      // rfind(prefix, 0) is a starts-with test, so a prefix in mid-line never matches.
      if (line.rfind(prefix, 0) == 0 && v.shape(line.substr(prefix.size()))) {
        line = prefix + "<masked>";
        break;
      }
    }
    masked += line;
    if (has_newline) masked += '\n';
    // A text without a final newline gets none added.
    start = end + 1;
  }
  return masked;
}

}  // namespace testsupport
