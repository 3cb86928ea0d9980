// A run that diverges has no distribution: its plot files, its CSV block and
// its export must not show one that looks right.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::readFile;

const std::string kExample = std::string(TARVEX_SOURCE_DIR) + "/examples/machine_repair/";

// The lines of `text` that start with `prefix`.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, prefix.size(), prefix) == 0) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Every point "x, y" of the plot file's "New Points" block has a y that is
// not finite.
void expectNoFiniteProbability(const std::string& text, const std::string& plot) {
  const std::size_t start = text.find("New Points\n");
  ASSERT_NE(start, std::string::npos) << plot;
  const std::size_t end = text.find("\n\n", start);
  const std::vector<std::string> points =
      linesStartingWith(text.substr(start + 11, end - start - 11) + "\n", "");
  ASSERT_FALSE(points.empty()) << plot;
  for (const std::string& line : points) {
    EXPECT_FALSE(std::isfinite(std::stod(line.substr(line.find(',') + 1)))) << plot << ": " << line;
  }
}

TEST(DivergentRunTest, TheDistributionOfADivergentRunIsNotFinite) {
  testsupport::TempDir work;
  std::filesystem::create_directory(work.file("ssg"));
  std::filesystem::create_directory(work.file("sol"));
  for (const char* suffix : {".arm", ".var", ".pvtype", ".parm"}) {
    std::filesystem::copy_file(kExample + "machine_repair" + suffix,
                               work.file("ssg/machine_repair") + suffix);
  }
  // SOR with a weight of 3.5 blows up on the machine-repair chain. Its
  // variable all_running is 1 in one state only: with that state's
  // probability a finite 0 and the others not finite, the complement rule
  // made P(0) = 1, P(1) = 0.
  const auto r = testsupport::runProgram(
      work.path(), {"-P", "p", "-S", "s", "-E", "machine_repair", "-G", "ssg/", "-s", "sol/", "-o",
                    "r.txt", "-x", "run.json", "-w", "3.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string results = readFile(work.file("r.txt"));
  ASSERT_NE(results.find("Solution is divergent"), std::string::npos) << results;

  const nlohmann::json doc = nlohmann::json::parse(readFile(work.file("run.json")));
  EXPECT_EQ(doc["outcome"], "divergent");
  ASSERT_EQ(doc["variables"].size(), 3u);
  for (const nlohmann::json& variable : doc["variables"]) {
    const nlohmann::json& points = variable["distribution"];
    ASSERT_FALSE(points.empty());
    for (const nlohmann::json& point : points) {
      EXPECT_TRUE(point[1].is_null()) << variable["name"] << ": " << point;
    }
  }

  // Every CSV point: x, P(X = x), P(X <= x), the two probabilities not finite.
  const std::vector<std::string> dist = linesStartingWith(readFile(work.file("r.csv")), "Dist,");
  ASSERT_FALSE(dist.empty());
  for (const std::string& line : dist) {
    const std::size_t x_end = line.find(',', 5);
    const std::size_t p_end = line.find(',', x_end + 1);
    EXPECT_FALSE(std::isfinite(std::stod(line.substr(x_end + 1, p_end - x_end - 1)))) << line;
    EXPECT_FALSE(std::isfinite(std::stod(line.substr(p_end + 1)))) << line;
  }
  for (const char* variable : {"working", "crews_busy", "all_running"}) {
    for (const char* kind : {"pdf", "cdf"}) {
      const std::string plot =
          std::string("sol/machine_repair.sor.") + variable + "." + kind + ".splot";
      expectNoFiniteProbability(readFile(work.file(plot)), plot);
    }
  }
}

}  // namespace
