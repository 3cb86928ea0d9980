// The token reader against an independent reading of the same text: the
// longest prefix that formatted extraction would take, converted by strtod
// or strtol. The first byte picks integers or doubles.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "statespace/TokenReader.h"

namespace {

bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Where a number starting at `i` stops, and whether it had digits.
std::size_t numberEnd(const std::string& t, std::size_t i, bool fraction, bool& digits) {
  digits = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  while (i < t.size() && digit(t[i])) ++i, digits = true;
  if (!fraction) return i;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && digit(t[i])) ++i, digits = true;
  }
  if (digits && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    while (i < t.size() && digit(t[i])) ++i;
  }
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool doubles = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string path = fuzzsupport::scratchDir() + "tokens";
  fuzzsupport::writeFile(path, text);
  TokenReader reader;
  if (!reader.open(path.c_str())) std::abort();

  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && space(text[i])) ++i;
    bool digits = false;
    const std::size_t stop = i < text.size() ? numberEnd(text, i, doubles, digits) : i;
    std::string token = text.substr(i, stop - i);
    // A NUL inside the text ends what strtod and strtol can see.
    const bool expect_ok = i < text.size() && digits && token.find('\0') == std::string::npos;
    if (doubles) {
      double got = 0;
      const bool ok = reader.readDouble(got);
      if (!expect_ok) return 0;  // the reader's failure is checked by its own tests
      errno = 0;
      char* end = nullptr;
      const double want = std::strtod(token.c_str(), &end);
      if (std::isinf(want)) {
        if (ok) std::abort();  // overflow is a failed read
        return 0;
      }
      if (end != token.c_str() + token.size()) {
        // "1e" and "1e+": extraction fails where strtod stops early.
        if (ok) std::abort();
        return 0;
      }
      if (!ok || std::memcmp(&got, &want, sizeof got) != 0) std::abort();
    } else {
      int got = 0;
      const bool ok = reader.readInt(got);
      if (!expect_ok) return 0;
      errno = 0;
      const long long want = std::strtoll(token.c_str(), nullptr, 10);
      if (errno == ERANGE || want > INT_MAX || want < INT_MIN) {
        if (ok) std::abort();
        return 0;
      }
      if (!ok || got != want) std::abort();
    }
    i = stop;
  }
}
