// The shared test helpers: a wrong mask or a silent comparison would let
// every golden case pass whatever the program writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/FailingStateLevel.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/TextCompare.h"

namespace {

using namespace std::string_literals;
using testsupport::firstDifference;
using testsupport::maskVolatile;

TEST(MaskVolatileTest, MasksOnlyWellFormedStampsAndTimes) {
  struct Case {
    const char* text;
    const char* masked;
  };
  const Case cases[] = {
      {"Started: Sat Dec 12 09:05:00 2026\n\n", "Started: <masked>\n\n"},
      {"Finished: Mon Jan  5 23:59:59 2027\n", "Finished: <masked>\n"},
      {"Computation Time (seconds): 12.000000\nUser Time (seconds): 0.031250\n",
       "Computation Time (seconds): <masked>\nUser Time (seconds): <masked>\n"},
      {"System Time (seconds): 0.000000", "System Time (seconds): <masked>"},
      // Malformed values stay, so that the comparison shows them.
      {"Started: yesterday\n", "Started: yesterday\n"},
      {"Started: Sat Dec 12 09:05:00 2026 extra\n", "Started: Sat Dec 12 09:05:00 2026 extra\n"},
      {"User Time (seconds): -1.000000\n", "User Time (seconds): -1.000000\n"},
      {"User Time (seconds): 1.0\n", "User Time (seconds): 1.0\n"},
      {"User Time (seconds): nan\n", "User Time (seconds): nan\n"},
      // Only at the start of a line.
      {"x Started: Sat Dec 12 09:05:00 2026\n", "x Started: Sat Dec 12 09:05:00 2026\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(maskVolatile(c.text), c.masked) << c.text;
}

TEST(FirstDifferenceTest, NamesTheFirstLineWhereTextsPart) {
  struct Case {
    const char* expected;
    const char* actual;
    const char* difference;
  };
  const Case cases[] = {
      {"a\nb\n", "a\nb\n", ""},
      {"", "", ""},
      {"a\nb\nc\n", "a\nB\nc\n", "line 2\n  expected: [b]\n  actual:   [B]"},
      {"a\n", "a\nb\n", "line 2\n  expected: [<end>]\n  actual:   [b]"},
      {"a\nb\n", "a\n", "line 2\n  expected: [b]\n  actual:   [<end>]"},
      {"a\n", "a", "texts differ in the final newline"},
      {"a\n", "a\n\n", "line 2\n  expected: [<end>]\n  actual:   []"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstDifference(c.expected, c.actual), c.difference) << c.expected << "|" << c.actual;
  }
}

TEST(FailingStateLevelTest, FakeServesWhatItOverridesAndNamesWhatItDoesNot) {
  class TwoStates final : public testsupport::FailingStateLevel {
   public:
    int getNumberOfStates() override { return 2; }
  };
  TwoStates level;
  BaseStateLevel& base = level;
  EXPECT_EQ(base.getNumberOfStates(), 2);
  try {
    base.getColumn(0, nullptr);
    ADD_FAILURE() << "getColumn did not fail";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "getColumn is not served by this state level");
  }
  EXPECT_THROW(base.getNumberOfPVs(), std::logic_error);
  EXPECT_THROW(base.deallocatePVIterator(nullptr), std::logic_error);
}

TEST(TempDirTest, IsFreshWritableAndRemovedWithItsContents) {
  std::string kept;
  {
    testsupport::TempDir one;
    testsupport::TempDir two;
    EXPECT_NE(one.path(), two.path());
    EXPECT_TRUE(std::filesystem::is_empty(one.path()));
    EXPECT_EQ(one.slash(), one.path() + "/");
    testsupport::writeFile(one.file("sub/dir/f.txt"), "a\0b"s);
    EXPECT_EQ(testsupport::readFile(one.file("sub/dir/f.txt")), "a\0b"s);
    kept = one.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(FilesTest, MissingFileIsAnErrorNotEmptyText) {
  testsupport::TempDir dir;
  EXPECT_THROW(testsupport::readFile(dir.file("absent")), std::runtime_error);
  testsupport::writeFile(dir.file("plain"), "");
  EXPECT_THROW(testsupport::writeFile(dir.file("plain/below"), "x"), std::exception);
}

}  // namespace
