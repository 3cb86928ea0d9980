// Staged outputs: written under a temporary name, renamed when complete,
// dropped when the run does not complete.
#include "report/StagedOutput.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

int entriesIn(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(StagedOutput, HeldFilesReplaceThePreviousOnlyAtCommit) {
  testsupport::TempDir dir;
  const std::string final_path = dir.file("r.csv");
  writeFile(final_path, "previous\n");
  holdStagedCommits();
  FILE* f = openStagedOutput(final_path);
  ASSERT_NE(f, nullptr);
  std::fputs("new\n", f);
  finishStagedOutput(f);
  EXPECT_EQ(readFile(final_path), "previous\n");
  EXPECT_EQ(entriesIn(dir.path()), 2);  // the final file and the temporary
  commitStagedOutputs();
  EXPECT_EQ(readFile(final_path), "new\n");
  EXPECT_EQ(entriesIn(dir.path()), 1);
  // The file gets the mode a plain create would give it.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info;
  ASSERT_EQ(stat(final_path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(StagedOutput, DiscardedFilesLeaveThePreviousAndNoTemporary) {
  testsupport::TempDir dir;
  const std::string kept = dir.file("kept.txt");
  writeFile(kept, "previous\n");
  holdStagedCommits();
  FILE* open_file = openStagedOutput(kept);
  FILE* finished = openStagedOutput(dir.file("new.txt"));
  ASSERT_NE(open_file, nullptr);
  ASSERT_NE(finished, nullptr);
  std::fputs("partial", open_file);
  std::fputs("whole\n", finished);
  finishStagedOutput(finished);
  discardStagedOutputs();
  EXPECT_EQ(readFile(kept), "previous\n");
  EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(StagedOutput, WithoutAHeldCommitAFinishedFileIsRenamedAtOnce) {
  testsupport::TempDir dir;
  const std::string path = dir.file("a.splot");
  FILE* f = openStagedOutput(path);
  ASSERT_NE(f, nullptr);
  std::fputs("points\n", f);
  EXPECT_FALSE(std::filesystem::exists(path));
  finishStagedOutput(f);
  EXPECT_EQ(readFile(path), "points\n");
  EXPECT_EQ(entriesIn(dir.path()), 1);
}

}  // namespace
