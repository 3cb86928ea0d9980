// Staged outputs: written under a temporary name, renamed when complete,
// dropped when the run does not complete.
#include "report/StagedOutput.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

namespace fs = std::filesystem;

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

// Every entry below `root`: link targets as written, file bytes and mode.
std::map<std::string, std::string> listing(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    struct stat info;
    lstat(e.path().c_str(), &info);
    if (S_ISLNK(info.st_mode)) {
      entries[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (S_ISDIR(info.st_mode)) {
      entries[name] = "(directory)";
    } else {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(info.st_mode & 07777));
      entries[name] = mode + readFile(e.path().string());
    }
  }
  return entries;
}

// An output name that is a symbolic link keeps it: the file it leads to gets
// the new content, with the permission bits the old one had.
TEST(StagedOutput, LinksStayAndTheFileTheyLeadToIsReplacedWithItsMode) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name, target
    const char* existing;  // made with "previous\n" and `mode`; null: none
    mode_t mode;
    const char* output;    // the name given to openStagedOutput
    const char* written;   // the file that must hold the new content
  };
  const mode_t mask = umask(0);
  umask(mask);
  const std::vector<Case> cases = {
      {"private file", {}, "r.csv", 0600, "r.csv", "r.csv"},
      {"read-only file", {}, "r.csv", 0444, "r.csv", "r.csv"},
      {"group-readable file", {}, "r.csv", 0640, "r.csv", "r.csv"},
      {"link into another directory", {{"out/r.csv", "../shared/r.csv"}}, "shared/r.csv", 0600,
       "out/r.csv", "shared/r.csv"},
      {"absolute link", {{"out/r.csv", "@/shared/r.csv"}}, "shared/r.csv", 0640, "out/r.csv",
       "shared/r.csv"},
      {"chain of links", {{"out/r.csv", "mid.csv"}, {"out/mid.csv", "../shared/r.csv"}},
       "shared/r.csv", 0600, "out/r.csv", "shared/r.csv"},
      // A dangling link is where the file is to be made, as a plain open
      // for writing would make it.
      {"link to a file not yet made", {{"out/r.csv", "../shared/new.csv"}}, nullptr, 0,
       "out/r.csv", "shared/new.csv"},
      // The link's own ".." is taken from where its directory really is.
      {"link below a linked directory", {{"alias", "shared/deep"}, {"shared/deep/r.csv", "../r.csv"}},
       "shared/r.csv", 0600, "alias/r.csv", "shared/r.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    fs::create_directories(dir.file("out"));
    fs::create_directories(dir.file("shared/deep"));
    if (c.existing != nullptr) {
      writeFile(dir.file(c.existing), "previous\n");
      ASSERT_EQ(chmod(dir.file(c.existing).c_str(), c.mode), 0);
    }
    for (const auto& [name, target] : c.links) {
      std::string to = target;
      if (to[0] == '@') to = dir.path() + to.substr(1);
      fs::create_symlink(to, dir.file(name));
    }
    auto expected = listing(dir.path());
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o ",
                  static_cast<unsigned>(c.existing != nullptr ? c.mode : 0666 & ~mask));
    expected[c.written] = std::string(mode) + "new\n";

    holdStagedCommits();
    FILE* f = openStagedOutput(dir.file(c.output));
    ASSERT_NE(f, nullptr);
    std::fputs("new\n", f);
    finishStagedOutput(f);
    commitStagedOutputs();
    EXPECT_EQ(listing(dir.path()), expected);
  }
}

// Rename gives the name a new file: another hard link to the old one keeps
// the previous content (a snapshot made with hard links stays a snapshot).
TEST(StagedOutput, HardLinkToThePreviousFileKeepsItsContent) {
  testsupport::TempDir dir;
  writeFile(dir.file("occ.txt"), "previous\n");
  fs::create_hard_link(dir.file("occ.txt"), dir.file("snapshot.txt"));
  FILE* f = openStagedOutput(dir.file("occ.txt"));
  ASSERT_NE(f, nullptr);
  std::fputs("new\n", f);
  finishStagedOutput(f);
  EXPECT_EQ(readFile(dir.file("occ.txt")), "new\n");
  EXPECT_EQ(readFile(dir.file("snapshot.txt")), "previous\n");
  EXPECT_EQ(entriesIn(dir.path()), 2);
}

TEST(StagedOutput, LinkLoopCannotBeOpenedAndLeavesNothing) {
  testsupport::TempDir dir;
  fs::create_symlink("b", dir.file("a"));
  fs::create_symlink("a", dir.file("b"));
  const auto before = listing(dir.path());
  EXPECT_EQ(openStagedOutput(dir.file("a")), nullptr);
  EXPECT_EQ(listing(dir.path()), before);
}

}  // namespace
