/*
 * Tests small helpers of the report writers: fatal_error, the ctime-shaped time stamp, strDup and
 * strsep. fatal_error runs inside testsupport::catchRunEnd, which reports the stream, text, status
 * and captured output the run would end with instead of letting it end. A line written first must
 * be the only content of the file afterwards, so the ending text is handed to the entry point and
 * not printed by fatal_error itself.
 */
#include "report/ReportHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ExpectedTexts.h"
#include "support/Files.h"
#include "support/RunEndCapture.h"
#include "support/TempDir.h"
#include "support/TextCompare.h"

namespace {

// The message and the termination line go to the stream given, with exit
// status 1; nothing is written before the entry point writes the text.
TEST(FatalErrorTest, EndsTheRunWithTheMessageForItsStream) {
  // An empty message and a null one both give the generic fatal ending, while the plot-file
  // message gives its own.
  const struct {
    const char* message;
    const char* text;
  } cases[] = {
      {"plot_pdf: cannot open plot file", expected::kPlotFileEnd},
      {"", expected::kFatalEnd},
      {nullptr, expected::kFatalEnd},
  };
  testsupport::TempDir dir;
  const std::string path = dir.file("results.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("earlier results\n", out);
    const testsupport::RunEndOutcome outcome =
        testsupport::catchRunEnd([&] { fatal_error(out, c.message); });
    EXPECT_TRUE(outcome.ended) << "fatal_error returned";
    EXPECT_EQ(outcome.stream, out);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.where, "");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(std::fclose(out), 0);
    // Closing and rereading shows that fatal_error added nothing to the file and left the earlier
    // text intact.
    EXPECT_EQ(testsupport::readFile(path), "earlier results\n");
  }
}

TEST(GetAsciiTimeTest, HasTheShapeOfACtimeText) {
  const std::string stamp = getAsciiTime();
  // A ctime text: the clock time and a newline.
  ASSERT_FALSE(stamp.empty());
  EXPECT_EQ(stamp.back(), '\n');
  EXPECT_TRUE(testsupport::isClockTime(stamp.substr(0, stamp.size() - 1))) << stamp;
}

TEST(StrDupTest, CopiesIntoAFreshArray) {
  // A null source gives null, not an empty string.
  EXPECT_EQ(strDup(nullptr), nullptr);
  for (const char* original : {"", "ssg/queue/"}) {
    char* copy = strDup(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy, original);
    // The copy is a new[] array, so it is released with delete[].
    delete[] copy;
  }
}

// Empty fields are kept: neighbouring or trailing delimiters yield empty tokens and an empty text
// yields one empty token; after the last token the cursor is null and a further call returns null.
TEST(StrsepTest, SplitsAtEveryDelimiterAndEndsWithANullCursor) {
  const struct {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a,b;c", ",;", {"a", "b", "c"}},
      {"no delimiters here", ",", {"no delimiters here"}},
      {"a,,b,", ",", {"a", "", "b", ""}},
      {"", ",", {""}},
      {"C:\\models/queue", "/\\", {"C:", "models", "queue"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // strsep writes a terminator over each delimiter it meets, so it works on a writable copy.
    std::string buffer = c.text;
    char* cursor = buffer.data();
    std::vector<std::string> tokens;
    while (cursor != nullptr) tokens.emplace_back(tarvex::strsep(&cursor, c.delimiters));
    EXPECT_EQ(tokens, c.tokens);
    EXPECT_EQ(tarvex::strsep(&cursor, c.delimiters), nullptr);
  }
}

}  // namespace
