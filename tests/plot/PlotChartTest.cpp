/*
 * Tests how a chart is framed from parsed plot files, through tickValues and buildChart. Each plot
 * file comes from the threeStateLines template, joined and parsed, and some tests then edit a line
 * or a parsed field before building. The tests cover where ticks fall and how they are thinned,
 * the range, titles and labels taken from one file, and single-value or negative ranges. They also
 * cover dropping or clamping points that cannot be drawn, with the notes that report it, and
 * overlays that keep only what their files share.
 */
#include "plot/Chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PlotTestSupport.h"

namespace {

using plottest::joined;
using plottest::parsed;
using plottest::threeStateLines;

TEST(PlotChartTest, TicksSitAtMultiplesOfTheInterval) {
  // Each case gives a range, the interval it asks for, and the exact ticks expected; the case name
  // is printed when a check fails.
  struct Case {
    const char* what;
    double lo, hi, interval;
    std::vector<double> ticks;
  };
  const Case cases[] = {
      {"the file's interval", 0, 8.32, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"y axis of every plot file", 0, 1.05, 0.1,
       {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
      {"not from the first value", 2.5, 62.4, 10, {10, 20, 30, 40, 50, 60}},
      {"negative values", -5.2, -2, 1, {-5, -4, -3, -2}},
      // 1011 ticks of 1: thinned to 100 (1, 2, 5, 10, 20, 50 give too many).
      {"thinned to a multiple", -1000, 10.4, 1,
       {-1000, -900, -800, -700, -600, -500, -400, -300, -200, -100, 0}},
      {"exactly the most ticks", 1, 20, 1, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                            11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      // Only 5 is a multiple of 1 in [5, 5.2]: a round step of 0.05 instead.
      {"too few at the interval", 5, 5.2, 1, {5, 5.05, 5.1, 5.15, 5.2}},
      {"a tiny range", 1e-9, 1.04e-9, 1, {1e-9, 1.01e-9, 1.02e-9, 1.03e-9, 1.04e-9}},
      {"an empty range", 3, 3, 1, {3}},
  };
  for (const Case& c : cases) {
    const std::vector<double> ticks = tickValues(c.lo, c.hi, c.interval);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.what;
    for (size_t i = 0; i < ticks.size(); ++i) {
      // The tolerance is relative to each expected tick, so the 1e-9 case is held as tightly as
      // the others. The 1e-300 term keeps a tick expected at 0 from needing an exact match.
      EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12 * std::abs(c.ticks[i]) + 1e-300) << c.what;
    }
  }
}

TEST(PlotChartTest, TheFilesRangeAndLabelsFrameTheChart) {
  const Chart chart = buildChart({parsed(joined(threeStateLines()))}, {"three"});
  EXPECT_EQ(chart.title, "Probability Distribution Function (CDF)");
  EXPECT_EQ(chart.subtitle,
            "Project: proj \u00b7 Study: study \u00b7 Experiment: exp \u00b7 Variable: three");
  EXPECT_EQ(chart.x_label, "three - x");
  EXPECT_EQ(chart.x_lo, 0);
  // 2.08 is the file's own maximum, 1.04 times its last x of 2, so the frame is not rounded out to
  // a tick.
  EXPECT_EQ(chart.x_hi, 2.08);
  // With an interval of 1 over [0, 2.08], the ticks are 0, 1 and 2.
  ASSERT_EQ(chart.x_ticks.size(), 3u);
  EXPECT_EQ(chart.x_ticks[2].label, "2");
  EXPECT_EQ(chart.y_lo, 0);
  EXPECT_EQ(chart.y_hi, 1.05);
  ASSERT_EQ(chart.y_ticks.size(), 11u);
  // Y tick labels keep two decimals, so 0.3 reads "0.30".
  EXPECT_EQ(chart.y_ticks[3].label, "0.30");
  EXPECT_FALSE(chart.legend());
  EXPECT_TRUE(chart.notes.empty());
}

TEST(PlotChartTest, TheYLabelSaysWhatTheCurveIs) {
  // The file's y label is the same for every kind of plot.
  EXPECT_EQ(buildChart({parsed(joined(threeStateLines(plottest::kProbabilityTitle)))}, {"a"})
                .y_label,
            "Probability - P(X = x)");
  EXPECT_EQ(buildChart({parsed(joined(threeStateLines(plottest::kCumulativeTitle)))}, {"a"})
                .y_label,
            "Probability - P(X \u2264 x)");
  EXPECT_EQ(buildChart({parsed(joined(threeStateLines(plottest::kComplementaryTitle)))}, {"a"})
                .y_label,
            "Probability - P(X > x)");
}

// A probability plot of the given points, its x range as the solver writes
// it: from the first x to 1.04 times the last.
PlotFile probabilityPlot(const std::vector<std::string>& points, double first, double last,
                         const std::string& mean = "0") {
  std::vector<std::string> lines = threeStateLines(plottest::kProbabilityTitle, points);
  // Index 10 of the template is the Mean line.
  lines[10] = "Mean: " + mean;
  // The points start at index 33, so every line after them moves down by the number of points. The
  // X Maximum and X Minimum lines sit two and three past this index.
  const size_t tail = 33 + points.size() + 1;
  // std::to_string writes six decimals: a last x of 5 becomes "X Maximum 5.200000".
  lines[tail + 2] = "X Maximum " + std::to_string(1.04 * last);
  lines[tail + 3] = "X Minimum " + std::to_string(first);
  return parsed(joined(lines));
}

TEST(PlotChartTest, AllProbabilityOnOneValueStandsInTheMiddle) {
  struct Case {
    double value;
    double lo, hi;
  };
  // Half the value on either side; around 0 the interval (1).
  const Case cases[] = {{0, -1, 1}, {5, 2.5, 7.5}, {-3, -4.5, -1.5}};
  for (const Case& c : cases) {
    const std::string v = std::to_string(c.value);
    // The file's minimum and maximum both equal the one value, so its range has zero width.
    const Chart chart = buildChart({probabilityPlot({v + ", 1"}, c.value, c.value, v)}, {"a"});
    EXPECT_DOUBLE_EQ(chart.x_lo, c.lo) << c.value;
    EXPECT_DOUBLE_EQ(chart.x_hi, c.hi) << c.value;
    EXPECT_GE(chart.x_ticks.size(), 2u) << c.value;
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].points.size(), 1u);
  }
  // The smallest subnormal has no half: the range must not collapse.
  PlotFile tiny = probabilityPlot({"1, 1"}, 1, 1, "1");
  // The point's x, the mean and both ends of the range are all set to the smallest subnormal
  // double.
  tiny.points[0].x = tiny.mean = tiny.x_minimum = tiny.x_maximum = 4.9e-324;
  tiny.x_interval = 4.9e-324;
  const Chart chart = buildChart({tiny}, {"a"});
  EXPECT_LT(chart.x_lo, 4.9e-324);
  EXPECT_GT(chart.x_hi, 4.9e-324);
}

TEST(PlotChartTest, NegativeValuesStayInsideTheRange) {
  // The file's maximum, 1.04 times -2, lies left of the largest value.
  const Chart chart = buildChart(
      {probabilityPlot({"-5, 0.5", "-2, 0.5"}, -5, -2, "-3.500000")}, {"a"});
  EXPECT_EQ(chart.x_lo, -5);
  EXPECT_EQ(chart.x_hi, -2);
  // Ticks at -5, -4, -3 and -2, one per interval of 1.
  ASSERT_EQ(chart.x_ticks.size(), 4u);
  EXPECT_EQ(chart.x_ticks.front().label, "-5");
  EXPECT_EQ(chart.x_ticks.back().label, "-2");
}

TEST(PlotChartTest, WhatCannotBeDrawnIsLeftOutAndTold) {
  // The points at -inf and at y nan are dropped as not finite. The y of 1.5 lies above the y range
  // and is drawn at 1.05.
  const Chart chart = buildChart(
      {probabilityPlot({"-inf, 0.25", "0, nan", "1, 0.5", "2, 1.5"}, 0, 2, "nan")}, {"a"});
  ASSERT_EQ(chart.series.size(), 1u);
  const ChartSeries& s = chart.series[0];
  ASSERT_EQ(s.points.size(), 2u);
  EXPECT_EQ(s.points[0].x, 1);
  // Above the y range (to 1.05): held at its edge.
  EXPECT_EQ(s.points[1].y, 1.05);
  EXPECT_FALSE(s.has_mean);
  // The notes come in this order: dropped points, then clamped points, then the mean.
  EXPECT_EQ(chart.notes, (std::vector<std::string>{
                             "2 points not drawn: not finite",
                             "1 point outside the y range, drawn at its edge",
                             "mean nan not marked: not finite"}));
  EXPECT_EQ(chart.x_lo, 0);
  EXPECT_EQ(chart.x_hi, 2.08);
}

TEST(PlotChartTest, AnOverlayKeepsWhatTheFilesShareAndNamesTheRest) {
  PlotFile a = parsed(joined(threeStateLines()));
  PlotFile b = a;
  b.experiment = "other";
  // This file adds a point at x = 3 and widens its maximum to 3.12, so the overlay's x range must
  // reach the larger maximum.
  b.points.push_back({3, 1});
  b.x_maximum = 3.12;
  const Chart chart = buildChart({a, b}, {"exp.sor.three.cdf", "other.sor.three.cdf"});
  EXPECT_TRUE(chart.legend());
  // The Experiment field differs between the two files and is left out; the fields they share
  // stay.
  EXPECT_EQ(chart.subtitle, "Project: proj \u00b7 Study: study \u00b7 Variable: three");
  EXPECT_EQ(chart.title, "Probability Distribution Function (CDF)");
  EXPECT_EQ(chart.x_hi, 3.12);
  ASSERT_EQ(chart.series.size(), 2u);
  EXPECT_EQ(chart.series[1].label, "other.sor.three.cdf");

  PlotFile c = parsed(joined(threeStateLines(plottest::kProbabilityTitle)));
  const Chart mixed = buildChart({a, c}, {"a", "c"});
  // When the files are of different kinds, both titles are joined with " / ", and the y label is
  // reduced to the part they share.
  EXPECT_EQ(mixed.title,
            "Probability Distribution Function (CDF) / Probability Density Function (pdf)");
  EXPECT_EQ(mixed.y_label, "Probability");
}

}  // namespace
