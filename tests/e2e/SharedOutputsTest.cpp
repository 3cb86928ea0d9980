// Runs that would share their outputs with another run, and names that
// would break the files they are copied into: each case checks the exit
// status, the message and the directory before and after.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::fileExists;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::writeFile;

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";

std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    files[name] = entry.is_regular_file() ? readFile(entry.path().string()) : "(other)";
  }
  return files;
}

// The three-state chain (steady state 8/13, 3/13, 2/13) in ssg/, an empty
// solver directory sol/.
class SharedOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(at("ssg"));
    fs::create_directory(at("sol"));
    for (const char* suffix : {".arm", ".var", ".pvtype", ".parm"}) {
      fs::copy_file(kFixtures + "three" + suffix, at("ssg/three") + suffix);
    }
  }
  std::string at(const std::string& name) const { return work.file(name); }
  ProgramResult run(std::vector<std::string> args) {
    std::vector<std::string> words{"-P", "Proj", "-S", "Study", "-E", "three",
                                   "-G", "ssg/", "-s", "sol/"};
    words.insert(words.end(), args.begin(), args.end());
    return runProgram(work.path(), words);
  }

  testsupport::TempDir work;
};

// What another run of the program does to its outputs: an exclusive flock.
int holdLock(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << path;
  return fd;
}

TEST_F(SharedOutputsTest, AnOutputAnotherRunIsWritingIsRefusedBeforeAnythingIsWritten) {
  writeFile(at("occupancy.txt"), "earlier occupancy\n");
  struct Case {
    const char* held;  // the file the other run holds
    std::string message;
  };
  const std::vector<Case> cases = {
      // Written in place: the interleaved results of two runs.
      {"r.txt",
       "ERROR: the results file r.txt is being written by another run; nothing was written.\n"},
      // Staged, but existing: the other run replaces it at its end.
      {"occupancy.txt",
       "ERROR: the state occupancy file occupancy.txt is being written by another run; nothing "
       "was written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    const int fd = holdLock(at(c.held));
    const auto before = snapshot(work.path());
    const ProgramResult r = run({"-o", "r.txt", "-O", "occupancy.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(snapshot(work.path()), before);
    close(fd);
    fs::remove(at("r.txt"));
  }
  // Released: the next run goes ahead and writes both files.
  const ProgramResult r = run({"-o", "r.txt", "-O", "occupancy.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readFile(at("r.txt")).find("Finished: "), std::string::npos);
  EXPECT_EQ(readFile(at("occupancy.txt")).rfind("earlier", 0), std::string::npos);
}

TEST_F(SharedOutputsTest, AResultsFileRefusedForItsLockIsNotCreatedAndADeadRunBlocksNothing) {
  // The results file does not exist; the debug file is held.
  const int fd = holdLock(at("debug.txt"));
  const auto before = snapshot(work.path());
  ProgramResult r = run({"-o", "r.txt", "-d", "debug.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "ERROR: the debug file debug.txt is being written by another run; nothing was "
            "written.\n");
  EXPECT_EQ(snapshot(work.path()), before);
  close(fd);

  // A run killed while it holds the lock: the kernel drops it.
  const pid_t crashed = fork();
  ASSERT_GE(crashed, 0);
  if (crashed == 0) {
    const int held = open(at("r.txt").c_str(), O_RDWR | O_CREAT, 0644);
    if (held < 0 || flock(held, LOCK_EX) != 0) _exit(2);
    pause();
    _exit(0);
  }
  // Wait until the child holds it, then kill it.
  for (int tries = 0; tries < 500; ++tries) {
    const int probe = open(at("r.txt").c_str(), O_RDONLY);
    const bool held = probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) != 0;
    if (probe >= 0) close(probe);
    if (held) break;
    usleep(10000);
  }
  kill(crashed, SIGKILL);
  int status = 0;
  waitpid(crashed, &status, 0);
  r = run({"-o", "r.txt", "-d", "debug.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readFile(at("r.txt")).find("Finished: "), std::string::npos);
}

// One directory under two names: the outputs that do not exist yet are one
// file, whatever their paths say.
TEST_F(SharedOutputsTest, OutputsInABindMountedDirectoryAreOneFile) {
  fs::create_directory(at("A"));
  fs::create_directory(at("B"));
  const std::string unavailable = testsupport::bindMountUnavailable(work.path());
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"-o", "A/r.txt", "-O", "B/r.txt"},
       "ERROR: the state occupancy file B/r.txt is the same file as the results file A/r.txt; "
       "nothing was written.\n"},
      {{"-o", "A/r.txt", "-x", "B/r.csv"},
       "ERROR: the export file B/r.csv is the same file as the comma-separated results file "
       "A/r.csv; nothing was written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testsupport::Process process;
    process.cwd = work.path();
    process.argv = testsupport::withBindMount(at("A"), at("B"));
    for (const char* w : {TARVEX_ISS_PATH, "-P", "Proj", "-S", "Study", "-E", "three", "-G", "ssg/",
                          "-s", "sol/"}) {
      process.argv.push_back(w);
    }
    process.argv.insert(process.argv.end(), c.options.begin(), c.options.end());
    const auto before = snapshot(work.path());
    const ProgramResult r = testsupport::runProcess(process);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(snapshot(work.path()), before);
  }
}

TEST_F(SharedOutputsTest, ControlCharactersInNamesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> options;  // replace the default ones
    std::string reason;                // the line after the program's name
  };
  const std::vector<Case> cases = {
      {{"-P", "p\nTime: 99", "-S", "Study", "-E", "three"},
       "-P 'p\\nTime: 99': the name contains a control character"},
      {{"-P", "Proj", "-S", "a\tb", "-E", "three"},
       "-S 'a\\tb': the name contains a control character"},
      {{"-P", "Proj", "-S", "Study", "-E", "thr\x1b" "ee"},
       "-E 'thr\\x1bee': the name contains a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> words = c.options;
    for (const char* w : {"-G", "ssg/", "-s", "sol/", "-o", "r.txt"}) words.push_back(w);
    const auto before = snapshot(work.path());
    const ProgramResult r = runProgram(work.path(), words);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tarvex-iss: " + c.reason + "\n", 0), 0u) << r.err;
    EXPECT_EQ(snapshot(work.path()), before);
  }
}

}  // namespace
