// The shared test helpers: a wrong mask or a silent comparison would let
// every golden case pass whatever the program writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/FailingStateLevel.h"
#include "support/Files.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"
#include "support/TextCompare.h"

namespace {

using namespace std::string_literals;
using testsupport::firstDifference;
using testsupport::maskVolatile;

// Each case pairs an input with its expected masked text; the malformed cases catch a mask so
// loose that any value on a volatile line would vanish and hide a broken program.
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
  // "a\n" against "a" is equal line by line and is caught only by the whole-text check; "a\n"
  // against "a\n\n" shows the extra empty line as [], so an empty line and the end are told apart.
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

// A subclass that overrides only getNumberOfStates: that override answers, and the other calls
// reached through the base are expected to throw std::logic_error naming the member.
TEST(FailingStateLevelTest, FakeServesWhatItOverridesAndNamesWhatItDoesNot) {
  class TwoStates final : public testsupport::FailingStateLevel {
   public:
    int getNumberOfStates() override { return 2; }
  };
  TwoStates level;
  BaseStateLevel& base = level;
  EXPECT_EQ(base.getNumberOfStates(), 2);
  // The try block checks the message text, which EXPECT_THROW cannot; ADD_FAILURE fires only if no
  // exception came.
  try {
    base.getColumn(0, nullptr);
    ADD_FAILURE() << "getColumn did not fail";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "getColumn is not served by this state level");
  }
  EXPECT_THROW(base.getNumberOfPVs(), std::logic_error);
  // Deallocating null is expected to throw as well, so even a release call that is not served
  // cannot pass silently.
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
    // The path is kept past the scope so that removal can be checked after the destructor; the
    // nested file shows removal is recursive, and the zero byte shows files are written and read
    // in full.
    kept = one.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(FilesTest, MissingFileIsAnErrorNotEmptyText) {
  testsupport::TempDir dir;
  EXPECT_THROW(testsupport::readFile(dir.file("absent")), std::runtime_error);
  testsupport::writeFile(dir.file("plain"), "");
  // Writing below a plain file must fail; any std::exception is accepted.
  EXPECT_THROW(testsupport::writeFile(dir.file("plain/below"), "x"), std::exception);
}

// The runner behind every run of a program: what it is given must reach the
// program exactly, and what the program does must come back apart.
TEST(ProcessRunnerTest, GivesTheProgramItsWordsDirectoryEnvironmentAndInput) {
  testsupport::TempDir dir;
  // TARVEX_RUNNER_TEST is replaced through process.env while TARVEX_RUNNER_KEPT is only inherited,
  // so the output "set kept" checks replacement and inheritance at once.
  setenv("TARVEX_RUNNER_TEST", "inherited", 1);
  setenv("TARVEX_RUNNER_KEPT", "kept", 1);
  testsupport::Process process;
  // With sh -c, "two words" becomes $0 and the empty word $1, so "two words||" shows that words
  // pass unsplit and that an empty word survives.
  process.argv = {"/bin/sh", "-c",
                  "printf '%s|' \"$0\" \"$1\"; pwd; "
                  "echo \"$TARVEX_RUNNER_TEST $TARVEX_RUNNER_KEPT\"; cat; echo to-err >&2; exit 3",
                  "two words", ""};
  process.cwd = dir.path();
  process.env = {"TARVEX_RUNNER_TEST=set"};
  process.input = "line one\nline two\n";
  const testsupport::ProgramResult r = testsupport::runProcess(process);
  unsetenv("TARVEX_RUNNER_TEST");
  unsetenv("TARVEX_RUNNER_KEPT");
  EXPECT_EQ(r.status, 3);
  // The expected directory is canonical, as pwd in the child may print the resolved path rather
  // than the one given.
  const std::string cwd = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(r.out, "two words||" + cwd + "\nset kept\nline one\nline two\n");
  EXPECT_EQ(r.err, "to-err\n");
}

TEST(ProcessRunnerTest, NoInputIsAnEmptyStreamAndAFailedStartIsStatus127) {
  testsupport::Process process;
  // With no input, cat reads /dev/null and ends at once, so "end" follows without waiting.
  process.argv = {"/bin/sh", "-c", "cat; echo end"};
  EXPECT_EQ(testsupport::runProcess(process).out, "end\n");
  process.argv = {"/nonexistent/program"};
  EXPECT_EQ(testsupport::runProcess(process).status, 127);
  // A program killed by a signal did not exit normally, so its status is -1.
  process.argv = {"/bin/sh", "-c", "kill -9 $$"};
  EXPECT_EQ(testsupport::runProcess(process).status, -1);
}

TEST(ProcessRunnerTest, OutputFileIsAppendedToAndKept) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("log"), "earlier\n");
  testsupport::Process process;
  process.argv = {"/bin/sh", "-c", "echo later"};
  // out_file is opened with O_APPEND rather than O_TRUNC, so the earlier line stays, and out is
  // read back from the whole file.
  process.out_file = dir.file("log");
  EXPECT_EQ(testsupport::runProcess(process).out, "earlier\nlater\n");
  EXPECT_EQ(testsupport::readFile(dir.file("log")), "earlier\nlater\n");
}

TEST(ProcessRunnerTest, StandardErrorOnATerminalStandardOutputNot) {
  testsupport::Process process;
  process.argv = {"/bin/sh", "-c",
                  "if [ -t 2 ]; then echo err-tty >&2; fi; if [ -t 1 ]; then echo out-tty; fi; "
                  "echo out"};
  // Only err_on_terminal is set, so [ -t 2 ] holds and [ -t 1 ] does not; out_on_terminal would
  // put standard output on the terminal too.
  process.err_on_terminal = true;
  const testsupport::ProgramResult r = testsupport::runProcess(process);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "out\n");
  // The terminal turns each newline into a carriage return and a newline.
  EXPECT_EQ(r.err, "err-tty\r\n");
}

}  // namespace
