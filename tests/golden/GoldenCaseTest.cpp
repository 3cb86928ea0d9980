// Runs every folder below tests/golden/ as one whole-program case:
//
//   args     the command-line words, one per line (an empty line is an empty word)
//   README   where the expected numbers come from
//   input/   copied into a fresh working directory before the run; a file named
//            .keep only makes its (otherwise empty) directory exist
//   output/  every file the run must leave beside the inputs, byte for byte
//   stdout, stderr   the expected streams (absent: nothing may be written)
//
// The run must exit with status 0, leave the inputs unchanged and write no file
// that output/ does not hold. Time stamps and measured times are masked in
// every produced text before it is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TextCompare.h"

namespace {

namespace fs = std::filesystem;
using testsupport::fileExists;
using testsupport::firstDifference;
using testsupport::maskVolatile;
using testsupport::readFile;

const fs::path kCases = fs::path(TARVEX_SOURCE_DIR) / "tests" / "golden";

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCases)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> argsOf(const fs::path& dir) {
  const std::string text = readFile((dir / "args").string());
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Paths of the regular files below `root`, relative to it, in order.
std::set<std::string> filesBelow(const fs::path& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

bool isPlaceholder(const std::string& relative) { return fs::path(relative).filename() == ".keep"; }

std::string expectedStream(const fs::path& dir, const char* name) {
  const fs::path path = dir / name;
  return fs::exists(path) ? readFile(path.string()) : "";
}

class GoldenCaseTest : public ::testing::TestWithParam<std::string> {};

// Runs the case with its arguments followed by `extra` and compares.
void checkCase(const std::string& name, const std::vector<std::string>& extra) {
  const fs::path dir = kCases / name;
  ASSERT_TRUE(fileExists((dir / "README").string())) << "each case says where its numbers come from";
  const fs::path input = dir / "input";
  const fs::path output = dir / "output";

  testsupport::TempDir work;
  const std::set<std::string> inputs = filesBelow(input);
  for (const std::string& name : inputs) {
    const fs::path target = fs::path(work.path()) / name;
    fs::create_directories(target.parent_path());
    if (!isPlaceholder(name)) fs::copy_file(input / name, target);
  }

  std::vector<std::string> args = argsOf(dir);
  args.insert(args.end(), extra.begin(), extra.end());
  const testsupport::ProgramResult r = testsupport::runProgram(work.path(), args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(firstDifference(expectedStream(dir, "stdout"), maskVolatile(r.out)), "") << "stdout";
  EXPECT_EQ(firstDifference(expectedStream(dir, "stderr"), maskVolatile(r.err)), "") << "stderr";

  const std::set<std::string> expected = filesBelow(output);
  for (const std::string& name : expected) {
    const std::string produced = (fs::path(work.path()) / name).string();
    if (!fileExists(produced)) {
      ADD_FAILURE() << name << " was not written";
      continue;
    }
    EXPECT_EQ(firstDifference(readFile((output / name).string()), maskVolatile(readFile(produced))),
              "")
        << name;
  }
  for (const std::string& name : filesBelow(work.path())) {
    if (expected.count(name) != 0) continue;
    if (inputs.count(name) == 0) {
      ADD_FAILURE() << name << " was written but the case does not expect it";
    } else {
      EXPECT_EQ(readFile((fs::path(work.path()) / name).string()), readFile((input / name).string()))
          << name << " is an input and must stay unchanged";
    }
  }
}

TEST_P(GoldenCaseTest, EveryOutputMatchesByteForByte) { checkCase(GetParam(), {}); }

// Every case is a chain with one closed class, whose limit does not depend on
// the start: the long run from the initial state is the same run, byte for byte.
TEST_P(GoldenCaseTest, TheLongRunFromTheInitialStateChangesNothing) {
  checkCase(GetParam(), {"-i"});
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenCaseTest, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
