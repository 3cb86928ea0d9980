// The PV type file: its checks against the state level's PVs, the messages
// on standard error and what the tables hold afterwards.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StateSpaceFixture.h"
#include "statespace/FlatStateLevel.h"

namespace {

using testsupport::TempDir;

// One row of the table: the text written as the file, the return expected from readPVTypeFile, the
// exact standard error, and the tables expected afterwards. Starts and stops hold one inner vector
// per stored PV, so a row whose reading stops partway lists only what was stored before the stop.
struct PVTypeCase {
  const char* what;
  std::string file;  // empty: no file
  bool result;
  // withPath swaps each "@" for the real path before the comparison.
  std::string err;  // "@" stands for the file's path
  std::vector<int> types;
  std::vector<std::vector<double>> starts;  // one per stored PV
  std::vector<std::vector<double>> stops;
};

// A header that matches the level's two PVs, A and B; most rows append their blocks after it.
const std::string kHeader = "Version:1\nNumPV:2\n";
// A complete block for A with one time point, so rows that fail later in the file still expect
// type 3, start {7} and stop {8} stored.
const std::string kPVA = "Name:A\nType:3\nNumTimes:1\nStart:7\nStop:8\n";
// Opening of the message for an unexpected key; the rows expect reading to go on after it, e.g.
// "Typ:5" still stores type 5 and returns true.
const std::string kKeyReport = "Error reading PV file.\n  Expected key: ";

// The first row's "NumPV: 2" is accepted with a blank after the colon, while "Version: 1" and
// "Name: A" are refused; the 600-character name appears cut to 494 characters in its message.
const PVTypeCase kCases[] = {
    {"complete, with anything after the last block ignored",
     "Version:1\nNumPV: 2\n" + kPVA +
         "Name:B\nType:1\nNumTimes:2\nStart:0.5\nStop:1.5\nStart:2e1\nStop:-3\nName:C\nnonsense\n",
     true, "", {3, 1}, {{7}, {0.5, 20}}, {{8}, {1.5, -3}}},
    {"no time points", kHeader + "Name:A\nType:3\nNumTimes:0\nName:B\nType:4\nNumTimes:0", true, "",
     {3, 4}, {{}, {}}, {{}, {}}},
    {"no file", "", false, "Error opening file @\n", {}, {}, {}},
    {"blank before the version", "Version: 1\nNumPV:2\n", false,
     "Error reading @.\nFile is not a supported version.\n", {}, {}, {}},
    {"version 10", "Version:10\nNumPV:2\n", false,
     "Error reading @.\nFile is not a supported version.\n", {}, {}, {}},
    {"line without a colon", "Version\nNumPV:2\n", false,
     "Error reading @.\nFile is not a supported version.\n", {}, {}, {}},
    {"wrong number of PVs", "Version:1\nNumPV:3\n", false,
     "Error reading @.\nFile contains the wrong number of PV variables.\n"
     "Expected 2 but file contains 3\n",
     {}, {}, {}},
    // A count or type must be a whole number that fits an int and nothing
    // else: anything less consistent refuses the file.
    {"number of PVs beyond int", "Version:1\nNumPV:99999999999\n", false, "Error reading @.\n",
     {}, {}, {}},
    {"number of PVs not a number", "Version:1\nNumPV:two\n", false, "Error reading @.\n", {}, {},
     {}},
    {"type with trailing text",
     kHeader + "Name:A\nType:-7 kind\nNumTimes:1\nStart:7\nStop:8\n", false,
     "Error reading @.\n", {}, {}, {}},
    {"blank before a name", kHeader + "Name: A\n", false,
     "Error reading @\n. Expected PV named A but found PV named  A\n", {}, {}, {}},
    {"second name differs", kHeader + kPVA + "Name:b\nType:1\nNumTimes:0\n", false,
     "Error reading @\n. Expected PV named B but found PV named b\n", {3}, {{7}}, {{8}}},
    {"name longer than a line", kHeader + "Name:" + std::string(600, 'x') + "\nType:1\n", false,
     "Error reading @\n. Expected PV named A but found PV named " + std::string(494, 'x') + "\n", {},
     {}, {}},
    {"misspelt key: the value is used all the same",
     kHeader + "Name:A\nTyp:5\nNumTimes:0\nName:B\nType:1\nNumTimes:0\n", true,
     kKeyReport + "Type\n  but read key: Typ\n", {5, 1}, {{}, {}}, {{}, {}}},
    {"all starts before all stops",
     kHeader + kPVA + "Name:B\nType:1\nNumTimes:2\nStart:1\nStart:2\nStop:3\nStop:4\n", true,
     kKeyReport + "Stop\n  but read key: Start\n" + kKeyReport + "Start\n  but read key: Stop\n",
     {3, 1}, {{7}, {1, 3}}, {{8}, {2, 4}}},
    {"file ends inside a block", kHeader + kPVA + "Name:B\nType:6\n", false,
     kKeyReport + "NumTimes\n  but reached the end of the file\n", {3, 6}, {{7}}, {{8}}},
    {"file ends inside the time points", kHeader + kPVA + "Name:B\nType:6\nNumTimes:2\nStart:1\nStop:2\n",
     false, kKeyReport + "Start\n  but reached the end of the file\n", {3, 6}, {{7}}, {{8}}},
    {"negative number of time points", kHeader + "Name:A\nType:3\nNumTimes:-1\n", false,
     "Error reading @.\nPV A has an invalid number of time points: -1\n", {3}, {}, {}},
    {"more time points than the file can hold",
     kHeader + "Name:A\nType:3\nNumTimes:1000000000\nStart:1\nStop:2\n", false,
     "Error reading @.\nPV A has an invalid number of time points: 1000000000\n", {3}, {}, {}},
};

// Each pass searches from the start again, so every "@" in the expected text becomes the path.
std::string withPath(std::string text, const std::string& path) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, path);
  return text;
}

// A state level with the PVs A and B and empty PV type tables.
std::unique_ptr<FlatStateLevel> levelWithoutTypes(const TempDir& dir, const char* var) {
  // The level is written with an empty pvtype, so no .pvtype file exists and its constructor
  // reports the open failure; capturing and discarding it keeps that text out of each row's
  // comparison.
  testing::internal::CaptureStderr();  // its own "Error opening file" message
  auto level = std::make_unique<FlatStateLevel>(StateSpaceFiles{kThreeStateArm, var, ""}.writeTo(dir));
  testing::internal::GetCapturedStderr();
  return level;
}

// Each row gets a fresh directory and level, so tables filled by one row never reach the next.
TEST(PVTypeFile, ChecksMessagesAndStoredTables) {
  for (const PVTypeCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto level = levelWithoutTypes(dir, kTwoPVVar);
    // For the "no file" row nothing is written, but the same path is still read, which gives the
    // open error.
    if (!c.file.empty()) testsupport::writeFile(dir.file("types"), c.file);
    const std::string path = dir.file("types");

    // Capture spans only the read, so only its messages are compared.
    testing::internal::CaptureStderr();
    const bool result = level->readPVTypeFile(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), withPath(c.err, path));
    EXPECT_EQ(result, c.result);

    EXPECT_EQ(level->types, c.types);
    // The size checks come before the per-PV loop indexes the tables, so a short table stops the
    // row instead of reading past its end.
    ASSERT_EQ(level->num_times.size(), c.starts.size());
    ASSERT_EQ(level->start_times.size(), c.starts.size());
    ASSERT_EQ(level->stop_times.size(), c.starts.size());
    for (std::size_t pv = 0; pv < c.starts.size(); ++pv) {
      // The stored count bounds the copy of each start and stop array into a vector for
      // comparison.
      const int k = level->num_times[pv];
      ASSERT_EQ(k, static_cast<int>(c.starts[pv].size()));
      // Even a PV with zero time points must hold non-null arrays.
      ASSERT_NE(level->start_times[pv], nullptr);
      ASSERT_NE(level->stop_times[pv], nullptr);
      EXPECT_EQ(std::vector<double>(level->start_times[pv].get(), level->start_times[pv].get() + k),
                c.starts[pv]);
      EXPECT_EQ(std::vector<double>(level->stop_times[pv].get(), level->stop_times[pv].get() + k),
                c.stops[pv]);
    }
  }
}

// A .var file whose first token is not a name gives a level with no PVs; "NumPV:0" matches it, and
// the trailing "Name:X" is expected to be ignored without a message.
TEST(PVTypeFile, NoPVsAndACountOfZero) {
  TempDir dir;
  auto level = levelWithoutTypes(dir, "1 2 3\n");
  testsupport::writeFile(dir.file("types"), "Version:1\nNumPV:0\nName:X\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(level->readPVTypeFile(dir.file("types").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(level->types.empty());
  EXPECT_TRUE(level->num_times.empty());
}

// Setting an index past the end grows the table: setType(3, 7) fills indexes 0 to 2 with type 0,
// and setTimePoints(2, ...) fills earlier PVs with count 0 and null arrays.
TEST(PVTypeFile, TablesGrowWithNullAndZeroEntries) {
  TempDir dir;
  auto level = levelWithoutTypes(dir, kTwoPVVar);
  level->setType(3, 7);
  EXPECT_EQ(level->types, (std::vector<int>{0, 0, 0, 7}));
  level->setTimePoints(2, 1, new double[1]{4.0}, new double[1]{5.0});
  EXPECT_EQ(level->num_times, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(level->start_times[0], nullptr);
  EXPECT_EQ(level->stop_times[1], nullptr);
  EXPECT_EQ(level->start_times[2][0], 4.0);
  EXPECT_EQ(level->stop_times[2][0], 5.0);
  // The type table and the time tables grow separately, to 4 and 3 entries here.
  EXPECT_TRUE(level->types.size() == 4 && level->start_times.size() == 3);
}

}  // namespace
