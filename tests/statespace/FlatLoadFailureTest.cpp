// Every way a state space is refused: the run ends with the message, the
// stream it goes to and exit status 1, and nothing else is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BadStateSpaceCases.h"
#include "StateSpaceFixture.h"
#include "statespace/FlatStateLevel.h"
#include "support/RunEndCapture.h"

namespace {

using testsupport::TempDir;
using testsupport::catchRunEnd;
using testsupport::Release;
using testsupport::To;

TEST(FlatLoadFailure, EachBadFileEndsTheRunWithItsMessage) {
  for (const BadFileCase& c : kBadStateSpaceCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string base = dir.file("model");
    writeBadStateSpace(c, base);
    bool loaded = false;
    const auto outcome = catchRunEnd([&] {
      FlatStateLevel level(base);
      loaded = true;
      if (c.arm_after_load == nullptr) return;
      std::filesystem::remove(dir.file("model.arm"));
      if (*c.arm_after_load != '\0') testsupport::writeFile(dir.file("model.arm"), c.arm_after_load);
      BaseStateLevel::EdgeBaseContainer* column = nullptr;
      level.allocateColumnContainer(column);
      const Release release([&] { level.deallocateColumnContainer(column); });
      level.getColumn(0, column);
    });
    expectRunEnd(outcome, c.to, withPath(c.text, dir.file("model.arm")));
    const std::string text = c.text;
    const bool file_absent = (text == kVarCorrupt && c.var == nullptr) ||
                             (c.arm_after_load != nullptr && *c.arm_after_load == '\0');
    if ((text == kArmCorrupt || text == kVarCorrupt || text == kMissingRow) && !file_absent &&
        c.where == nullptr) {
      EXPECT_EQ(outcome.where.rfind("  in " + base + ".", 0), 0u) << outcome.where;
      EXPECT_EQ(outcome.where.find('\n'), outcome.where.size() - 1) << outcome.where;
    }
    if (c.where != nullptr) {
      EXPECT_EQ(outcome.where, withPath(c.where, base));
    }
    // A bad re-read ends the run only after a load that went through.
    EXPECT_EQ(loaded, c.arm_after_load != nullptr);
  }
}

// With more than one thread both files are read at once, in pieces.
// Whatever the thread count, a bad .arm file is named before a bad .var
// file, as when the two are read one after the other; a good .arm file
// lets the .var file's own message through.
TEST(FlatLoadFailure, ArmFileIsNamedFirstWhateverTheThreads) {
  struct Case {
    const char* what;
    const char* arm;
    To to;
    const char* text;
  };
  const Case cases[] = {
      {"both bad", "1 4\n1 0\n2 0\n4 0\n3 0\n", To::Out, kMissingRow},
      {".var bad", kThreeStateArm, To::Err, kVarCorrupt},
  };
  const char* const saved = std::getenv("TARVEX_THREADS");
  const std::string restore = saved != nullptr ? saved : "";
  for (const char* threads : {"1", "2"}) {
    setenv("TARVEX_THREADS", threads, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + threads);
      TempDir dir;
      testsupport::writeFile(dir.file("model.arm"), c.arm);
      testsupport::writeFile(dir.file("model.var"), "busy idle busy\n1 0 1 0 1 0 1\n");
      testsupport::writeFile(dir.file("model.pvtype"), "Version:1\nNumPV:0\n");
      const auto outcome = catchRunEnd([&] { FlatStateLevel level(dir.file("model")); });
      expectRunEnd(outcome, c.to, c.text);
    }
  }
  if (saved != nullptr) {
    setenv("TARVEX_THREADS", restore.c_str(), 1);
  } else {
    unsetenv("TARVEX_THREADS");
  }
}

}  // namespace
