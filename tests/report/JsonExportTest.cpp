// The export document: every number reads back to the same double, numbers
// that are not finite become null, and the fields keep their names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report/JsonExport.h"

namespace {

// Compares bit patterns, so -0.0 and 0.0 count as different, which == would not tell apart.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Mixes values with long decimal expansions and the edges of the double range; each point is
// written as the pair (x, -x), so negatives and the sign of zero are checked as well.
TEST(JsonExportTest, EveryDoubleReadsBackBitForBit) {
  const std::vector<double> awkward = {
      0.1, 1.0 / 3, 8.0 / 13, 2.0 / 13, 1e-9, 6.74311273485273e-10,
      std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(), std::nextafter(1.0, 2.0), -0.0, 0.0, 123456789012345678.0,
  };
  RunExport run;
  run.outcome = "converged";
  VariableSummary v;
  v.name = "v";
  for (double x : awkward) v.points.emplace_back(x, -x);
  run.variables.push_back(v);
  run.max_difference = awkward[5];
  run.residual = awkward[6];

  const std::string text = renderJsonExport(run);
  ASSERT_EQ(text.back(), '\n');
  const nlohmann::json doc = nlohmann::json::parse(text);
  // Each variable's points are written under "distribution" as two-element arrays, in the order
  // they were added.
  const nlohmann::json& points = doc["variables"][0]["distribution"];
  ASSERT_EQ(points.size(), awkward.size());
  for (std::size_t k = 0; k < awkward.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(sameBits(points[k][0].get<double>(), awkward[k]));
    EXPECT_TRUE(sameBits(points[k][1].get<double>(), -awkward[k]));
  }
  EXPECT_TRUE(sameBits(doc["max_difference"].get<double>(), awkward[5]));
  EXPECT_TRUE(sameBits(doc["residual"].get<double>(), awkward[6]));
}

TEST(JsonExportTest, NumbersThatAreNotFiniteAreNull) {
  RunExport run;
  run.outcome = "divergent";
  run.max_difference = std::numeric_limits<double>::quiet_NaN();
  run.residual = std::numeric_limits<double>::infinity();
  // The second member is the one written as mean, so minus infinity is checked along with NaN and
  // plus infinity.
  run.variables.push_back({"v", -std::numeric_limits<double>::infinity(), 0, {}});
  const nlohmann::json doc = nlohmann::json::parse(renderJsonExport(run));
  EXPECT_TRUE(doc["max_difference"].is_null());
  EXPECT_TRUE(doc["residual"].is_null());
  EXPECT_TRUE(doc["variables"][0]["mean"].is_null());
  // The outcome text is copied as given, even for a failed run.
  EXPECT_EQ(doc["outcome"], "divergent");
}

// A chain can have more entries than an int counts: 2^31 is the first count
// that a 32-bit field would make negative, 2^32 + 1 one it would make 1.
TEST(JsonExportTest, NonzeroCountAbove32BitsIsWrittenWhole) {
  // 2147483647 is the largest int and must pass unchanged; 9000000000 lies well beyond 32 bits.
  for (const std::int64_t count :
       {std::int64_t{2147483647}, std::int64_t{2147483648}, std::int64_t{4294967297},
        std::int64_t{9000000000}}) {
    SCOPED_TRACE(count);
    RunExport run;
    run.outcome = "converged";
    run.nonzero = count;
    // Goes through writeJsonExport on a real stream, so the writer itself is checked, and it must
    // report true.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writeJsonExport(file, run));
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    // Searching for the comma-delimited field checks the exact digits in the text, not only what
    // the parser makes of them.
    EXPECT_NE(text.find(",\"nonzero\":" + std::to_string(count) + ","), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(text)["nonzero"].get<std::int64_t>(), count);
  }
}

TEST(JsonExportTest, NamesThatAreNotUtf8StillGiveAValidDocument) {
  RunExport run;
  // nlohmann::json::parse throws on invalid UTF-8, so parsing succeeds only if the byte 0xe9 is
  // not carried raw; only the ASCII prefix is compared, since how that byte comes out is left
  // open.
  run.project = "caf\xe9";  // Latin-1
  const nlohmann::json doc = nlohmann::json::parse(renderJsonExport(run));
  EXPECT_EQ(doc["input"]["project"].get<std::string>().substr(0, 3), "caf");
}

}  // namespace
