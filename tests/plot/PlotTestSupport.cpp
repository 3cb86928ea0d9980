/*
 * Builds the handmade three-state plot file the plot tests share: threeStateLines gives its lines
 * with a chosen title and points, joined makes text of them, and parsed parses that under the name
 * f.splot.
 */
#include "PlotTestSupport.h"

#include <gtest/gtest.h>

namespace plottest {

// The head fills indices 0 to 32, the points start at 33 and the 12-line tail follows, making 48
// lines for three points.
std::vector<std::string> threeStateLines(const std::string& title,
                                         const std::vector<std::string>& points) {
  std::vector<std::string> lines = {
      ";three  pdf",
      ";at time -1",
      "New Graph",
      "Size 5 by 5",
      "",
      "Graph Font HELVETICA15",
      "",
      "Graph Title " + title,
      "New Text 0.100000, 1.800000",
      "Variable name: three",
      "Mean: 0.538462",
      "Variance: 0.556213",
      "",
      "Text Font HELVETICA11",
      "",
      "New Text 0.100000, 1.650000",
      "Project name: proj",
      "Study name: study",
      "Experiment name: exp",
      "",
      "Text Font HELVETICA11",
      "",
      "New Text 0.100000, 1.500000",
      "",
      "Text Font HELVETICA11",
      "",
      "New Curve",
      "curve symbol diamond size 3",
      "curve type solid",
      "curve gray 0.8",
      "curve interpolation yhistogram",
      "",
      "New Points",
  };
  lines.insert(lines.end(), points.begin(), points.end());
  // The tail's first, empty line closes the points block.
  const std::vector<std::string> tail = {
      "",
      "X Label three - x",
      "X Font Helvetica12BI",
      "X Maximum 2.08",
      "X Minimum 0",
      "X Interval 1",
      "Y Label Probability - P(X = x)",
      "Y Font Helvetica12BI",
      "Y Maximum 1.05",
      "Y Minimum 0.00",
      "Y Interval 0.1",
      "Y numberstyle floating 2",
  };
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // The extra newline is the file's closing empty line.
  return text + "\n";
}

PlotFile parsed(const std::string& text) {
  PlotFile plot;
  std::string error;
  // A failed parse only marks the test failed, and the plot is still returned.
  EXPECT_TRUE(parsePlotFile(text, "f.splot", plot, error)) << error;
  return plot;
}

}  // namespace plottest
