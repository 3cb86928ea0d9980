/*
 * Tests the plot file reader, both parsePlotFile on text and readPlotFile on a path. Each test
 * builds text from the handmade three-state file of PlotTestSupport, parses it under a name, and
 * checks either the PlotFile fields or the exact error message. Errors give the name and a 1-based
 * line, so index i of the line vector is reported as line i + 1. The later tests write each text
 * to a temporary file and require readPlotFile to give the same result, points and message as
 * parsing the text.
 */
#include "plot/PlotFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlotTestSupport.h"

namespace {

using plottest::joined;
using plottest::parsed;
using plottest::threeStateLines;

TEST(PlotReaderTest, ReadsEverythingTheChartShows) {
  // The default title makes the plot cumulative. The y label is kept as the file writes it, and
  // mean_text keeps the Mean line's digits next to the parsed number.
  const PlotFile plot = parsed(joined(threeStateLines()));
  EXPECT_EQ(plot.kind, PlotKind::Cumulative);
  EXPECT_EQ(plot.title, "Probability Distribution Function (CDF)");
  EXPECT_EQ(plot.variable, "three");
  EXPECT_EQ(plot.project, "proj");
  EXPECT_EQ(plot.study, "study");
  EXPECT_EQ(plot.experiment, "exp");
  // The default file has no Time line, so time stays empty.
  EXPECT_EQ(plot.time, "");
  EXPECT_EQ(plot.mean_text, "0.538462");
  EXPECT_DOUBLE_EQ(plot.mean, 0.538462);
  ASSERT_EQ(plot.points.size(), 3u);
  // The file holds 15 significant digits, such as 0.615384615384615 for 8/13, so the points are
  // checked to within 1e-14 rather than exactly.
  const double ys[] = {8.0 / 13, 11.0 / 13, 1.0};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plot.points[i].x, static_cast<double>(i));
    EXPECT_NEAR(plot.points[i].y, ys[i], 1e-14);
  }
  EXPECT_EQ(plot.x_label, "three - x");
  EXPECT_EQ(plot.x_minimum, 0);
  // The axis lines are read as written, so X Maximum is 2.08 and not the last point's x of 2.
  EXPECT_EQ(plot.x_maximum, 2.08);
  EXPECT_EQ(plot.x_interval, 1);
  EXPECT_EQ(plot.y_label, "Probability - P(X = x)");
  EXPECT_EQ(plot.y_minimum, 0);
  EXPECT_EQ(plot.y_maximum, 1.05);
  EXPECT_EQ(plot.y_interval, 0.1);
  EXPECT_EQ(plot.y_decimals, 2);
}

// The kind follows the whole title: "Distribution Function (PDF)" gives the complementary plot and
// "Density Function (pdf)" the probability plot, so the abbreviation alone does not tell it.
TEST(PlotReaderTest, TheTitleTellsTheKind) {
  EXPECT_EQ(parsed(joined(threeStateLines(plottest::kProbabilityTitle))).kind,
            PlotKind::Probability);
  EXPECT_EQ(parsed(joined(threeStateLines(plottest::kCumulativeTitle))).kind,
            PlotKind::Cumulative);
  EXPECT_EQ(parsed(joined(threeStateLines(plottest::kComplementaryTitle))).kind,
            PlotKind::Complementary);
}

TEST(PlotReaderTest, AcceptsWindowsLineEndsATimeLineAndEmptyNames) {
  std::vector<std::string> lines = threeStateLines();
  // Inserted before Mean at index 10, the Time line moves every later line down one, so the
  // project line, index 16 by default, is now at 17.
  lines.insert(lines.begin() + 10, "Time: 2.500000");
  lines[17] = "Project name: ";  // written so for a run without -P
  std::string text;
  // Every line ends in CR LF, the closing empty line included.
  for (const std::string& line : lines) text += line + "\r\n";
  const PlotFile plot = parsed(text);
  EXPECT_EQ(plot.time, "2.500000");
  EXPECT_EQ(plot.project, "");
  EXPECT_EQ(plot.study, "study");
  EXPECT_EQ(plot.points.size(), 3u);
}

TEST(PlotReaderTest, ValuesThatAreNotFiniteAreReadAsSuch) {
  std::vector<std::string> lines = threeStateLines(
      plottest::kProbabilityTitle, {"-inf, 0.25", "0, nan", "1, 1e-400", "inf, -nan"});
  lines[10] = "Mean: nan";
  // One line later than usual: four points. Beyond the range of double.
  lines[40] = "X Maximum 1e400";
  lines[41] = "X Minimum -1e400";
  const PlotFile plot = parsed(joined(lines));
  ASSERT_EQ(plot.points.size(), 4u);
  // The x values -inf, 0, 1, inf still count as increasing.
  EXPECT_EQ(plot.points[0].x, -INFINITY);
  EXPECT_TRUE(std::isnan(plot.points[1].y));
  EXPECT_EQ(plot.points[3].x, INFINITY);
  EXPECT_TRUE(std::isnan(plot.points[3].y));
  EXPECT_TRUE(std::isnan(plot.mean));
  EXPECT_EQ(plot.mean_text, "nan");
  // 1e-400 lies below the smallest double, so it reads as 0 rather than failing.
  EXPECT_EQ(plot.points[2].y, 0);
  // 1e400 overflows to infinity instead of being an error.
  EXPECT_EQ(plot.x_maximum, INFINITY);
  EXPECT_EQ(plot.x_minimum, -INFINITY);
}

// A line of the three-state file replaced (0-based index), or the file cut.
struct ErrorCase {
  // Printed with a failing expectation, so the case can be found.
  const char* what;
  std::string text;
  // The whole expected error, beginning with the file name and the 1-based line.
  const char* message;
};

std::string replaced(size_t index, const std::string& line) {
  std::vector<std::string> lines = threeStateLines();
  lines[index] = line;
  return joined(lines);
}

// Gives the first count lines, each with its newline, then text with no newline, so a file can end
// inside a line. firstLines(36) keeps all three points but not the blank line that closes the
// block.
std::string firstLines(size_t count, const std::string& unterminated = "") {
  const std::vector<std::string> lines = threeStateLines();
  std::string text;
  for (size_t i = 0; i < count; ++i) text += lines[i] + "\n";
  return text + unterminated;
}

// Each of the 48 lines ends with a bare CR, so the text has no LF at all.
std::string crOnly() {
  std::string text;
  for (const std::string& line : threeStateLines()) text += line + "\r";
  return text;
}

TEST(PlotReaderTest, MalformedFilesAreToldByLine) {
  // The binary case holds a NUL, so it is built with an explicit length of 4. Two checks are
  // reported on the Y Interval line, 47, not on the line replaced. In the second, 0.0001 fits the
  // range 0 to 1.05 10500 times, over the 1000 allowed.
  const ErrorCase cases[] = {
      {"empty", "", "f.splot:1: unexpected end of file: no \"Graph Title\" line"},
      {"binary", std::string("\x01\x02\0\x7f", 4), "f.splot:1: unrecognised line \"????\""},
      {"cut in the points", firstLines(36),
       "f.splot:37: unexpected end of file in the \"New Points\" block"},
      {"cut before the y axis", firstLines(42),
       "f.splot:43: unexpected end of file: no \"Y Label\" line"},
      {"cut in the last line", firstLines(47, "Y numberstyle float"),
       "f.splot:48: expected \"floating\" and a number of decimals from 0 to 10, found "
       "\"float\""},
      {"point without comma", replaced(34, "1; 0.846"),
       "f.splot:35: expected a point \"x, y\", found \"1; 0.846\""},
      {"point with trailing text", replaced(34, "1, 0.84x"),
       "f.splot:35: expected a point \"x, y\", found \"1, 0.84x\""},
      {"point with three numbers", replaced(34, "1, 0.8, 3"),
       "f.splot:35: expected a point \"x, y\", found \"1, 0.8, 3\""},
      {"x not increasing", replaced(34, "0, 0.8"),
       "f.splot:35: the x values of the points must increase, found \"0, 0.8\""},
      {"unknown title", replaced(7, "Graph Title Something"),
       "f.splot:8: unknown graph title \"Something\", so the kind of plot is not known"},
      {"unknown line", replaced(38, "X Fnot"), "f.splot:39: unrecognised line \"X Fnot\""},
      {"long unknown line", replaced(0, std::string(50, 'a')),
       "f.splot:1: unrecognised line \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\""},
      {"zero interval", replaced(41, "X Interval 0"),
       "f.splot:42: the x interval must be a positive number, found \"0\""},
      {"not a number", replaced(39, "X Maximum abc"),
       "f.splot:40: expected a number after \"X Maximum\", found \"abc\""},
      {"mean missing its number", replaced(10, "Mean:"),
       "f.splot:11: expected a number after \"Mean:\", found \"\""},
      {"a second mean", replaced(31, "Mean: 1"), "f.splot:32: a second \"Mean:\" line"},
      {"a second curve", replaced(36, "New Points"),
       "f.splot:37: expected a point \"x, y\", found \"New Points\""},
      {"empty y range", replaced(45, "Y Minimum 1.05"),
       "f.splot:47: the y range from \"Y Minimum\" to \"Y Maximum\" is empty or not finite"},
      {"too fine y interval", replaced(46, "Y Interval 0.0001"),
       "f.splot:47: the y interval must be positive and fit the y range at most 1000 times"},
      // Old Mac line ends: the whole file is one line.
      {"CR line ends only", crOnly(),
       "f.splot:1: the line ends are CR only; lines must end with LF or CR LF"},
  };
  // Each case gets a fresh PlotFile and error string, so nothing carries over between cases.
  for (const ErrorCase& c : cases) {
    PlotFile plot;
    std::string error;
    EXPECT_FALSE(parsePlotFile(c.text, "f.splot", plot, error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
  }
}

// The reader goes through a file in blocks of 64 KiB; what it finds must
// not depend on where a block ends.
TEST(PlotReaderTest, ReadingAFileFindsWhatParsingItsTextFinds) {
  std::vector<std::string> many;
  // 5000 lines of about 27 bytes make some 134 KB, so the block ends at 64 KiB and 128 KiB both
  // fall inside the points.
  for (int i = 0; i < 5000; ++i) many.push_back(std::to_string(i) + ", 0.000123456789012345");
  const std::string cut = firstLines(47, "Y numberstyle float");
  // The texts are: a good file, a large one, one without its closing newline, an unterminated last
  // line, that line completed with "ing 2", a bad point and an empty file.
  const std::string texts[] = {joined(threeStateLines()),
                               joined(threeStateLines(plottest::kProbabilityTitle, many)),
                               joined(threeStateLines()).substr(0, joined(threeStateLines()).size() - 1),
                               cut, cut + "ing 2", replaced(34, "1; 0.846"), ""};
  // The process id in the name keeps test processes that run at once from sharing the file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("tarvex-plot-reader-" + std::to_string(getpid()) + ".splot");
  for (const std::string& text : texts) {
    {
      // Binary mode writes the bytes unchanged, and the inner scope closes the stream so the file
      // is complete before it is read.
      std::ofstream out(path, std::ios::binary);
      out << text;
    }
    PlotFile from_text;
    PlotFile from_file;
    std::string text_error;
    std::string file_error;
    // The text is parsed under the file's own path, so the two error messages can be compared
    // directly.
    const bool text_ok = parsePlotFile(text, path.string(), from_text, text_error);
    EXPECT_EQ(readPlotFile(path.string(), from_file, file_error), text_ok);
    EXPECT_EQ(file_error, text_error);
    ASSERT_EQ(from_file.points.size(), from_text.points.size());
    for (size_t i = 0; i < from_file.points.size(); ++i) {
      EXPECT_EQ(from_file.points[i].x, from_text.points[i].x);
      EXPECT_EQ(from_file.points[i].y, from_text.points[i].y);
    }
    EXPECT_EQ(from_file.y_decimals, from_text.y_decimals);
  }
  // A file of one endless line is refused without being held whole.
  {
    std::ofstream out(path, std::ios::binary);
    out << "New Graph\n" << std::string((1 << 20) + (1 << 16), 'x');
  }
  PlotFile plot;
  std::string error;
  EXPECT_FALSE(readPlotFile(path.string(), plot, error));
  EXPECT_EQ(error, path.string() + ":2: a line longer than 1 MiB; not a plot file");
  std::filesystem::remove(path);
}

TEST(PlotReaderTest, AFileThatCannotBeReadIsNamed) {
  PlotFile plot;
  std::string error;
  EXPECT_FALSE(readPlotFile("/nonexistent/dir/x.splot", plot, error));
  // A failure to open gives the path followed by the system's error text.
  EXPECT_EQ(error, "/nonexistent/dir/x.splot: cannot open: No such file or directory");
  EXPECT_FALSE(readPlotFile("/", plot, error));
  // A directory gets its own message rather than a read error.
  EXPECT_EQ(error, "/: is a directory, not a plot file");
}

}  // namespace
