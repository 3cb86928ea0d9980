// The solvers' plot writer and the chart program's reader share one
// description of the format: every kind of plot file the writer makes is
// read back with its kind, names, numbers and points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/PlotFile.h"
#include "pv/PlotFiles.h"
#include "pv/RunNames.h"
#include "support/TempDir.h"

namespace {

RunNames names() {
  RunNames n;
  n.project = "Proj";
  n.study = "Study";
  n.experiment = "Exp1";
  n.solver = "sor";
  return n;
}

TEST(SplotRoundTripTest, EveryKindOfPlotFileIsReadBack) {
  struct Case {
    const char* what;
    PlotKind kind;
    const char* title;
    double time;
  };
  const Case cases[] = {
      {"cumulative", PlotKind::Cumulative, "Probability Distribution Function (CDF)", -1.0},
      {"complementary", PlotKind::Complementary, "Probability Distribution Function (PDF)", 2.5},
      {"probability", PlotKind::Probability, "Probability Density Function (pdf)", -1.0},
  };
  // The three-state example's "busy": values 0 and 1 with 5/13 and 8/13.
  const double xs[] = {0, 1};
  const double ys[] = {5.0 / 13, 8.0 / 13};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string path = dir.file("busy.splot");
    if (c.kind == PlotKind::Probability) {
      writeProbabilityPlot(names(), 0, "busy", path.c_str(), c.time, c.time, 8.0 / 13,
                           40.0 / 169, 0, 2, xs, ys, stdout, nullptr);
    } else {
      writeCumulativePlot(names(), "busy", path.c_str(), c.kind == PlotKind::Complementary, c.time,
                          8.0 / 13, 40.0 / 169, 2, xs, ys, stdout);
    }

    PlotFile plot;
    std::string error;
    ASSERT_TRUE(readPlotFile(path, plot, error)) << error;
    EXPECT_EQ(plot.kind, c.kind);
    EXPECT_EQ(plot.title, c.title);
    EXPECT_EQ(plot.variable, "busy");
    EXPECT_EQ(plot.project, "Proj");
    EXPECT_EQ(plot.study, "Study");
    EXPECT_EQ(plot.experiment, "Exp1");
    // A time line only for a time of 0 or more, in "%f".
    EXPECT_EQ(plot.time, c.time >= 0 ? "2.500000" : "");
    EXPECT_EQ(plot.mean_text, "0.615385");
    ASSERT_EQ(plot.points.size(), 2u);
    EXPECT_EQ(plot.points[0].x, 0);
    EXPECT_EQ(plot.points[1].x, 1);
    // "%1.15g" keeps 15 significant digits.
    EXPECT_NEAR(plot.points[0].y, 5.0 / 13, 1e-15);
    EXPECT_NEAR(plot.points[1].y, 8.0 / 13, 1e-15);
    EXPECT_EQ(plot.x_label, "busy - x");
    EXPECT_EQ(plot.x_minimum, 0);
    EXPECT_EQ(plot.x_maximum, 1.04);
    EXPECT_EQ(plot.x_interval, 1);
    EXPECT_EQ(plot.y_label, "Probability - P(X = x)");
    EXPECT_EQ(plot.y_minimum, 0);
    EXPECT_EQ(plot.y_maximum, 1.05);
    EXPECT_EQ(plot.y_interval, 0.1);
    EXPECT_EQ(plot.y_decimals, 2);
  }
}

}  // namespace
