/*
 * Tests scanOptions and clampedInt. scanAll builds a null-terminated argv from copies of the
 * words, records each letter handed to the callback with its value, and checks afterwards that the
 * vector's order is unchanged. The callback's false return ends the scan. ClampedIntTest checks
 * that a leading number saturates at INT_MIN or INT_MAX, and that text without digits gives no
 * value.
 */
#include "base/OptionScan.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Seen {
  char letter;
  std::string value;  // "(none)" for a letter without a value
};

bool operator==(const Seen& a, const Seen& b) {
  return a.letter == b.letter && a.value == b.value;
}

void PrintTo(const Seen& s, std::ostream* os) { *os << s.letter << ':' << s.value; }

// The default stop_at of '\0' matches no letter, so the scan runs to the end.
std::vector<Seen> scanAll(std::vector<std::string> words, const char* options,
                          char stop_at = '\0') {
  std::vector<char*> argv;
  // The words are taken by value, so their data() pointers are writable and live through the whole
  // scan.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::vector<char*> before = argv;
  std::vector<Seen> seen;
  scanOptions(static_cast<int>(words.size()), argv.data(), options,
              [&](int letter, const char* value) {
                seen.push_back({static_cast<char>(letter), value != nullptr ? value : "(none)"});
                return letter != stop_at;
              });
  EXPECT_EQ(argv, before) << "the vector must keep its order";
  return seen;
}

TEST(OptionScanTest, EveryLetterWithItsValueInCommandLineOrder) {
  // A scan left half done elsewhere must not shift where this one starts.
  optind = 4;
  const std::vector<Seen> seen =
      scanAll({"prog", "-E", "exp", "word", "-x", "-v3", "-v", "-G", "dir/"}, "G:E:v::");
  // "word" does not end the scan, and an unknown -x comes back as '?'. The optional value of -v is
  // only taken when glued, so "-v" alone has none and "-G" after it is still an option.
  EXPECT_EQ(seen, (std::vector<Seen>{{'E', "exp"},
                                     {'?', "(none)"},  // another component's letter
                                     {'v', "3"},
                                     {'v', "(none)"},
                                     {'G', "dir/"}}));
}

TEST(OptionScanTest, CallbackEndsTheScanEarly) {
  // The callback returns false at the first 'j', so "-j" and "-E e" later are never reported.
  const std::vector<Seen> seen = scanAll({"prog", "-P", "p", "-cj", "-j", "-E", "e"}, "j", 'j');
  // -P, its value 'p' is a word, then -c: two letters of others before the first 'j'.
  EXPECT_EQ(seen, (std::vector<Seen>{{'?', "(none)"}, {'?', "(none)"}, {'j', "(none)"}}));
}

TEST(OptionScanTest, NoLettersInAnEmptyCommandLine) {
  EXPECT_TRUE(scanAll({"prog"}, "G:E:").empty());
}

TEST(ClampedIntTest, LeadingNumberClampedToIntRange) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // A one-past-the-limit value clamps rather than failing. Leading blanks are skipped and trailing
  // text ignored, as "  -7x" shows, while a sign with no digits gives no value.
  const Case cases[] = {
      {"12", 12},
      {"  -7x", -7},
      {"+3", 3},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483649", INT_MIN},
      {"99999999999999999999999", INT_MAX},
      {"-99999999999999999999999", INT_MIN},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(clampedInt(c.text), c.value);
  }
}

}  // namespace
