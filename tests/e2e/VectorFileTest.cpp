// The vector file (-V): one "state, probability" line per state whose
// probability reads back to the very double the run computed. It is checked
// against the export's distribution (bit for bit), the occupancy file (to
// its six decimals), the closed forms of the chains, and against a shorter
// spelling of each number that would also read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;
using Words = std::vector<std::string>;

// One line of the vector file: the state and the text of its probability.
struct VectorLine {
  int state = -1;
  std::string text;
};

std::vector<VectorLine> vectorLines(const std::string& content) {
  std::vector<VectorLine> lines;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t comma = line.find(", ");
    EXPECT_NE(comma, std::string::npos) << line;
    if (comma == std::string::npos) continue;
    lines.push_back({std::atoi(line.substr(0, comma).c_str()), line.substr(comma + 2)});
  }
  EXPECT_TRUE(content.empty() || content.back() == '\n');
  return lines;
}

double readBack(const std::string& text) {
  char* end = nullptr;
  const double x = std::strtod(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << "not one number: '" << text << "'";
  return x;
}

// Significant digits of a number written in decimal or exponent form.
int significantDigits(const std::string& text) {
  int digits = 0;
  bool leading = true;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  return digits;
}

// Whether x has a spelling with fewer significant digits than `text` that
// reads back to x.
bool shorterSpellingReadsBack(double x, const std::string& text) {
  for (int digits = 1; digits < significantDigits(text); ++digits) {
    char shorter[512];  // room for any %g form
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, x);
    if (std::strtod(shorter, nullptr) == x) return true;
  }
  return false;
}

std::string occupancyLine(int state, double p) {
  char line[64];
  std::snprintf(line, sizeof line, "%d, %f\n", state, p);
  return line;
}

class VectorFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(work.file("ssg"));
    std::filesystem::create_directory(work.file("sol"));
  }

  // A chain with the variable "state", the state's number from 1, so that
  // the export's distribution of it is the vector itself.
  void writeChain(const std::string& name, const std::string& arm, int states) const {
    writeFile(work.file("ssg/" + name + ".arm"), arm);
    std::string var = "state\n";
    for (int i = 1; i <= states; ++i) var += std::to_string(i) + " " + std::to_string(i) + " 0\n";
    writeFile(work.file("ssg/" + name + ".var"), var);
    writeFile(work.file("ssg/" + name + ".pvtype"),
              "Version:1\nNumPV:1\nName:state\nType:3\nNumTimes:0\n");
  }

  testsupport::ProgramResult run(const std::string& name, const Words& extra) const {
    Words words = {"-P", "p", "-S", "s", "-E", name, "-G", "ssg/", "-s", "sol/", "-o", "r.txt",
                   "-O", "occ.txt", "-V", "vec.txt", "-x", "run.json"};
    words.insert(words.end(), extra.begin(), extra.end());
    return testsupport::runProgram(work.path(), words);
  }

  testsupport::TempDir work;
};

// Each chain with its closed form: the three-state chain of the fixtures
// (8/13, 3/13, 2/13), and a two-state chain that leaves state 1 at rate 1e9
// and state 0 at rate 1, whose state 1 holds 1/(1e9 + 1): the occupancy
// file reads 0.000000 there.
TEST_F(VectorFileTest, ReadsBackToTheExportTheOccupancyFileAndTheClosedForm) {
  struct Case {
    const char* arm;
    std::vector<double> exact;
    Words options;
  };
  const std::vector<Case> cases = {
      {"1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 2 1.0 0\n",
       {8.0 / 13, 3.0 / 13, 2.0 / 13}, {"-a", "12"}},
      {"1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 2 1.0 0\n",
       {8.0 / 13, 3.0 / 13, 2.0 / 13}, {"-a", "12", "-j"}},
      {"1 2\n1 2 1.0 0\n2 1 1e9 0\n", {1e9 / (1e9 + 1), 1 / (1e9 + 1)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arm) + ::testing::PrintToString(c.options));
    const int n = static_cast<int>(c.exact.size());
    writeChain("chain", c.arm, n);
    const auto r = run("chain", c.options);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<VectorLine> lines = vectorLines(readFile(work.file("vec.txt")));
    ASSERT_EQ(static_cast<int>(lines.size()), n);
    const nlohmann::json doc = nlohmann::json::parse(readFile(work.file("run.json")));
    const nlohmann::json& points = doc["variables"].at(0)["distribution"];
    ASSERT_EQ(static_cast<int>(points.size()), n);
    const std::string occupancy = readFile(work.file("occ.txt"));
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE("state " + std::to_string(i));
      EXPECT_EQ(lines[i].state, i);
      const double p = readBack(lines[i].text);
      EXPECT_EQ(p, points[i][1].get<double>());
      EXPECT_NE(occupancy.find(occupancyLine(i, p)), std::string::npos) << occupancy;
      EXPECT_NEAR(p, c.exact[i], 1e-10 * c.exact[i]);
      EXPECT_FALSE(shorterSpellingReadsBack(p, lines[i].text)) << lines[i].text;
      sum += p;
    }
    EXPECT_NEAR(sum, 1.0, 1e-15);
  }
  // The state of probability about 1e-9 is where six decimals fail.
  EXPECT_NE(readFile(work.file("occ.txt")).find("1, 0.000000\n"), std::string::npos);
}

// A vector that is not finite (a divergent run) is written in the
// spellings strtod reads back, "nan", "inf", "-inf": every line is one
// number, and the values that are not finite stay so.
TEST_F(VectorFileTest, ValuesThatAreNotFiniteReadBackAsSuch) {
  // SOR with a weight of 3.5 blows up on the machine-repair chain
  // (DivergentRunTest).
  const std::string example = std::string(TARVEX_SOURCE_DIR) + "/examples/machine_repair/";
  for (const char* suffix : {".arm", ".var", ".pvtype"}) {
    std::filesystem::copy_file(example + "machine_repair" + suffix,
                               work.file("ssg/machine_repair") + suffix);
  }
  const auto r = run("machine_repair", {"-w", "3.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(readFile(work.file("r.txt")).find("Solution is divergent"), std::string::npos);
  const std::vector<VectorLine> lines = vectorLines(readFile(work.file("vec.txt")));
  ASSERT_FALSE(lines.empty());
  int not_finite = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].state, static_cast<int>(i));
    if (!std::isfinite(readBack(lines[i].text))) ++not_finite;
  }
  EXPECT_GT(not_finite, 0);
}

}  // namespace
