#include "plot/SvgWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlotTestSupport.h"
#include "XmlDocument.h"
#include "plot/Chart.h"

namespace {

using plottest::XmlElement;
using plottest::parseXml;

using plottest::joined;
using plottest::parsed;
using plottest::threeStateLines;

struct Vertex {
  double x;
  double y;
};

// The corners of a path of absolute M, H and V commands.
std::vector<Vertex> vertices(const std::string& d) {
  std::vector<Vertex> out;
  Vertex at{0, 0};
  const char* p = d.c_str();
  while (*p != '\0') {
    const char command = *p++;
    char* end = nullptr;
    switch (command) {
      case 'M':
        at.x = std::strtod(p, &end);
        at.y = std::strtod(end, &end);
        break;
      case 'H': at.x = std::strtod(p, &end); break;
      case 'V': at.y = std::strtod(p, &end); break;
      default: ADD_FAILURE() << "unexpected path command " << command; return out;
    }
    p = end;
    out.push_back(at);
  }
  return out;
}

// Where the chart puts data values, read back from two of its tick labels.
struct AxisMap {
  double value0, pos0, value1, pos1;
  double operator()(double v) const { return pos0 + (v - value0) * (pos1 - pos0) / (value1 - value0); }
};

class SvgChart {
 public:
  explicit SvgChart(const std::vector<PlotFile>& plots,
                    const std::vector<std::string>& labels = {"three"}, bool log_y = false) {
    svg = renderSvg(buildChart(plots, labels, log_y));
    std::string error;
    well_formed = parseXml(svg, root, error);
    EXPECT_TRUE(well_formed) << error;
  }

  // The labels of an axis's ticks, and their positions along it.
  std::vector<std::string> tickLabels(const char* axis) const {
    std::vector<std::string> labels;
    for (const XmlElement* t : ticks(axis)) labels.push_back(t->text);
    return labels;
  }

  // A logarithmic axis: its tick labels are powers of ten, spaced evenly
  // by their exponent.
  AxisMap logMap(const char* axis, const char* coordinate) const {
    const AxisMap linear = map(axis, coordinate);
    const AxisMap exponents{std::log10(linear.value0), linear.pos0, std::log10(linear.value1),
                            linear.pos1};
    return {exponents.value0, exponents.pos0, exponents.value1, exponents.pos1};
  }

  std::vector<std::string> notes() const {
    std::vector<std::string> texts;
    for (const XmlElement* group : root.byClass("notes")) {
      for (const XmlElement& t : group->children) texts.push_back(t.text);
    }
    return texts;
  }

  AxisMap map(const char* axis, const char* coordinate) const {
    const std::vector<const XmlElement*> t = ticks(axis);
    EXPECT_GE(t.size(), 2u);
    if (t.size() < 2) return {0, 0, 1, 1};
    return {std::stod(t.front()->text), std::stod(t.front()->attribute(coordinate)),
            std::stod(t.back()->text), std::stod(t.back()->attribute(coordinate))};
  }

  std::vector<const XmlElement*> byClass(const std::string& cls) const {
    return root.byClass(cls);
  }

  std::string svg;
  XmlElement root;
  bool well_formed = false;

 private:
  std::vector<const XmlElement*> ticks(const char* axis) const {
    std::vector<const XmlElement*> labels;
    for (const XmlElement* group : root.byClass(axis)) {
      for (const XmlElement* t : group->byClass("tick-label")) labels.push_back(t);
    }
    return labels;
  }
};

// True when `path` has a corner within rounding of (x, y).
bool passesThrough(const std::vector<Vertex>& path, double x, double y) {
  for (const Vertex& v : path) {
    if (std::abs(v.x - x) <= 0.011 && std::abs(v.y - y) <= 0.011) return true;
  }
  return false;
}

TEST(PlotSvgTest, TheCumulativePlotIsARightContinuousStepThroughEachPoint) {
  const SvgChart chart({parsed(joined(threeStateLines()))});
  ASSERT_TRUE(chart.well_formed);
  const XmlElement& svg = chart.root;
  EXPECT_EQ(svg.name, "svg");
  EXPECT_EQ(svg.attribute("viewBox"), "0 0 800 500");
  EXPECT_EQ(svg.attribute("width"), "800");

  // X Minimum 0 to X Maximum 2.08 at X Interval 1; y from 0 to 1 in tenths.
  EXPECT_EQ(chart.tickLabels("x-ticks"), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(chart.tickLabels("y-ticks"),
            (std::vector<std::string>{"0.00", "0.10", "0.20", "0.30", "0.40", "0.50", "0.60",
                                      "0.70", "0.80", "0.90", "1.00"}));
  const AxisMap x = chart.map("x-ticks", "x");
  const AxisMap y0 = chart.map("y-ticks", "y");
  // Tick labels sit 4 units below their line.
  const AxisMap y{y0.value0, y0.pos0 - 4, y0.value1, y0.pos1 - 4};

  const auto steps = chart.byClass("step");
  ASSERT_EQ(steps.size(), 1u);
  const std::vector<Vertex> path = vertices(steps[0]->attribute("d"));
  const double cdf[] = {8.0 / 13, 11.0 / 13, 1.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(passesThrough(path, x(i), y(cdf[i]))) << "point " << i;
    // Right-continuous: the level of a point holds until the next one.
    if (i < 2) {
      EXPECT_TRUE(passesThrough(path, x(i + 1), y(cdf[i]))) << "level " << i;
    }
  }
  // From P(X <= x) = 0 left of the first point to 1 at the right edge.
  ASSERT_FALSE(path.empty());
  EXPECT_NEAR(path.front().y, y(0), 0.011);
  EXPECT_LE(path.front().x, x(0));
  EXPECT_NEAR(path.back().y, y(1), 0.011);
  EXPECT_GT(path.back().x, x(2.08) - 0.011);
  // Never a step down.
  for (size_t i = 1; i < path.size(); ++i) EXPECT_LE(path[i].y, path[i - 1].y + 1e-9);

  // The texts: title, subtitle, axis labels.
  EXPECT_EQ(chart.byClass("title")[0]->text, "Probability Distribution Function (CDF)");
  EXPECT_EQ(chart.byClass("subtitle")[0]->text,
            "Project: proj \u00b7 Study: study \u00b7 Experiment: exp \u00b7 Variable: three");
  EXPECT_EQ(chart.byClass("x-label")[0]->text, "three - x");
  EXPECT_EQ(chart.byClass("y-label")[0]->text, "Probability - P(X \u2264 x)");
  EXPECT_TRUE(chart.byClass("legend").empty());
}

TEST(PlotSvgTest, TheComplementaryPlotStartsAtOne) {
  const SvgChart chart(
      {parsed(joined(threeStateLines(plottest::kComplementaryTitle, plottest::kComplementaryPoints)))});
  const AxisMap x = chart.map("x-ticks", "x");
  const AxisMap y0 = chart.map("y-ticks", "y");
  const AxisMap y{y0.value0, y0.pos0 - 4, y0.value1, y0.pos1 - 4};
  const std::vector<Vertex> path = vertices(chart.byClass("step")[0]->attribute("d"));
  ASSERT_FALSE(path.empty());
  EXPECT_NEAR(path.front().y, y(1), 0.011);
  const double ccdf[] = {5.0 / 13, 2.0 / 13, 0};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(passesThrough(path, x(i), y(ccdf[i]))) << i;
  EXPECT_NEAR(path.back().y, y(0), 0.011);
  EXPECT_EQ(chart.byClass("y-label")[0]->text, "Probability - P(X > x)");
  // The file's title names the density function; the chart says what it shows.
  EXPECT_EQ(chart.byClass("title")[0]->text, "Complementary Distribution Function - P(X > x)");
  const SvgChart overlay(
      {parsed(joined(threeStateLines())),
       parsed(joined(threeStateLines(plottest::kComplementaryTitle, plottest::kComplementaryPoints)))},
      {"cdf", "ccdf"});
  EXPECT_EQ(overlay.byClass("title")[0]->text,
            "Probability Distribution Function (CDF) / Complementary Distribution Function - "
            "P(X > x)");
}

TEST(PlotSvgTest, TheProbabilityPlotHasAStemAtEachValue) {
  const SvgChart chart(
      {parsed(joined(threeStateLines(plottest::kProbabilityTitle, plottest::kProbabilityPoints)))});
  const AxisMap x = chart.map("x-ticks", "x");
  const AxisMap y0 = chart.map("y-ticks", "y");
  const AxisMap y{y0.value0, y0.pos0 - 4, y0.value1, y0.pos1 - 4};
  ASSERT_TRUE(chart.byClass("step").empty());
  const auto stems = chart.byClass("stems");
  ASSERT_EQ(stems.size(), 1u);
  const std::vector<Vertex> path = vertices(stems[0]->attribute("d"));
  // Each stem: a move to its foot at 0, a vertical to its probability.
  ASSERT_EQ(path.size(), 6u);
  const double pdf[] = {8.0 / 13, 3.0 / 13, 2.0 / 13};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(path[2 * i].x, x(i), 0.011) << i;
    EXPECT_NEAR(path[2 * i].y, y(0), 0.011) << i;
    EXPECT_NEAR(path[2 * i + 1].x, x(i), 0.011) << i;
    EXPECT_NEAR(path[2 * i + 1].y, y(pdf[i]), 0.011) << i;
  }
}

TEST(PlotSvgTest, TheMeanIsADashedLineWithItsValue) {
  const SvgChart chart({parsed(joined(threeStateLines()))});
  const AxisMap x = chart.map("x-ticks", "x");
  const auto means = chart.byClass("mean");
  ASSERT_EQ(means.size(), 1u);
  const XmlElement& line = means[0]->children.at(0);
  EXPECT_EQ(line.name, "line");
  EXPECT_FALSE(line.attribute("stroke-dasharray").empty());
  EXPECT_NEAR(std::stod(line.attribute("x1")), x(0.538462), 0.011);
  EXPECT_EQ(line.attribute("x1"), line.attribute("x2"));
  EXPECT_EQ(chart.byClass("mean-label")[0]->text, "mean 0.538462");
}

TEST(PlotSvgTest, AnOverlayHasALegendWithOneColourPerFile) {
  PlotFile a = parsed(joined(threeStateLines()));
  PlotFile b = parsed(joined(threeStateLines(plottest::kComplementaryTitle,
                                             plottest::kComplementaryPoints)));
  PlotFile c = a;
  const SvgChart chart({a, b, c}, {"run.sor.three.cdf", "run.jacobi.three.cdf",
                                   "a.very.long.experiment.name.sor.three.cdf"});
  const auto entries = chart.byClass("legend-entry");
  ASSERT_EQ(entries.size(), 3u);
  const auto series = chart.byClass("series");
  ASSERT_EQ(series.size(), 3u);
  std::vector<std::string> colours;
  for (size_t i = 0; i < 3; ++i) {
    const XmlElement* swatch = entries[i]->findAll([](const XmlElement& e) {
      return e.name == "line";
    })[0];
    // The legend's colour is its series' colour, and no two are alike.
    EXPECT_EQ(swatch->attribute("stroke"), series[i]->attribute("stroke"));
    for (const std::string& seen : colours) EXPECT_NE(seen, swatch->attribute("stroke"));
    colours.push_back(swatch->attribute("stroke"));
  }
  const auto texts = [&](size_t i, const char* name) {
    return entries[i]->findAll([&](const XmlElement& e) { return e.name == name; })[0]->text;
  };
  EXPECT_EQ(texts(0, "text"), "run.sor.three.cdf");
  EXPECT_EQ(texts(1, "text"), "run.jacobi.three.cdf");
  // A long name is cut to 30 characters in the chart and whole in its tooltip.
  EXPECT_EQ(texts(2, "text"), "a.very.long.experiment.name.so\u2026");
  EXPECT_EQ(texts(2, "title"), "a.very.long.experiment.name.sor.three.cdf");
  // Both kinds of curve in one chart.
  EXPECT_EQ(chart.byClass("step").size(), 3u);
  EXPECT_EQ(chart.byClass("mean").size(), 3u);
}

TEST(PlotSvgTest, NamesAreEscapedIntoWellFormedText) {
  std::vector<std::string> lines = threeStateLines();
  lines[9] = "Variable name: a<b>&\"c\" \x01 \xff\xfe caf\xc3\xa9";
  lines[37] = "X Label ]]> - x";
  const SvgChart chart({parsed(joined(lines))});
  ASSERT_TRUE(chart.well_formed);
  EXPECT_EQ(chart.byClass("subtitle")[0]->text,
            "Project: proj \u00b7 Study: study \u00b7 Experiment: exp \u00b7 Variable: "
            "a<b>&\"c\" \ufffd \ufffd\ufffd caf\u00e9");
  EXPECT_EQ(chart.byClass("x-label")[0]->text, "]]> - x");
}

TEST(PlotSvgTest, PointsCloserThanTheResolutionShareOneRun) {
  // 20000 points in [0, 1e-4]: a few hundredths of a unit wide, so the path
  // stays short and still climbs to every level it reaches.
  PlotFile plot = parsed(joined(threeStateLines()));
  plot.points.clear();
  const int n = 20000;
  for (int i = 0; i < n; ++i) plot.points.push_back({i * 5e-9, (i + 1) / double(n)});
  plot.x_minimum = 0;
  plot.x_maximum = 1;
  const SvgChart chart({plot});
  const std::string d = chart.byClass("step")[0]->attribute("d");
  EXPECT_LT(d.size(), 200u);
  EXPECT_TRUE(chart.byClass("markers").empty());
  const AxisMap y0 = chart.map("y-ticks", "y");
  const AxisMap y{y0.value0, y0.pos0 - 4, y0.value1, y0.pos1 - 4};
  const std::vector<Vertex> path = vertices(d);
  double top = path.front().y;
  for (const Vertex& v : path) top = std::min(top, v.y);
  EXPECT_NEAR(top, y(1), 0.011);
}

TEST(PlotSvgTest, NotesAndNonFiniteValuesKeepTheDocumentValid) {
  const SvgChart chart({parsed(joined(threeStateLines(
      plottest::kProbabilityTitle, {"-inf, 0.5", "0, nan", "1, 0.5", "inf, 0"})))});
  ASSERT_TRUE(chart.well_formed);
  EXPECT_EQ(chart.svg.find("nan\""), std::string::npos);
  EXPECT_EQ(chart.svg.find("inf\""), std::string::npos);
  const auto notes = chart.byClass("notes");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->children.at(0).text, "3 points not drawn: not finite");
}

// The y position of a logarithmic axis's bottom edge: its first tick.
double bottomOf(const SvgChart& chart) {
  const AxisMap y = chart.logMap("y-ticks", "y");
  return y(y.value0) - 4;
}

TEST(PlotSvgTest, ALogarithmicAxisSpreadsSmallProbabilitiesAndPutsZeroOnItsEdge) {
  // 0.0147 would be a dot at the foot of a linear axis; 1e-7 sets the bottom.
  const SvgChart chart({parsed(joined(threeStateLines(
                           plottest::kProbabilityTitle,
                           {"0, 0.6", "1, 0.0147", "2, 1e-07", "3, 0", "4, 0.3853"})))},
                       {"three"}, true);
  ASSERT_TRUE(chart.well_formed);
  EXPECT_EQ(chart.tickLabels("y-ticks"), (std::vector<std::string>{"1e-7", "1e-6", "1e-5",
                                                                   "1e-4", "0.001", "0.01",
                                                                   "0.1", "1"}));
  const AxisMap x = chart.map("x-ticks", "x");
  const AxisMap y0 = chart.logMap("y-ticks", "y");
  const AxisMap y{y0.value0, y0.pos0 - 4, y0.value1, y0.pos1 - 4};
  const std::vector<Vertex> path = vertices(chart.byClass("stems")[0]->attribute("d"));
  ASSERT_EQ(path.size(), 10u);
  const double p[] = {0.6, 0.0147, 1e-7, 0, 0.3853};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(path[2 * i].x, x(i), 0.011) << i;
    // Every stem stands on the bottom edge; 0 has no height.
    EXPECT_NEAR(path[2 * i].y, y(-7), 0.011) << i;
    EXPECT_NEAR(path[2 * i + 1].y, p[i] > 0 ? y(std::log10(p[i])) : y(-7), 0.011) << i;
  }
  // 0.0147 stands a third of the way up from 1e-7 to 1, not at the foot.
  EXPECT_NEAR((path[3].y - y(-7)) / (y(0) - y(-7)), (7 + std::log10(0.0147)) / 7, 1e-3);
  const std::vector<std::string> notes = chart.notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], "logarithmic y axis from 1e-7; a probability of 0 lies on its bottom edge");
  EXPECT_EQ(notes[1], "1 point of probability 0 drawn on the bottom edge");
}

TEST(PlotSvgTest, OnALogarithmicAxisTheStepsStartAndEndOnTheRightLevels) {
  // The cumulative plot starts at P = 0, on the bottom edge; the
  // complementary one starts at 1 and ends at 0, on the bottom edge again.
  const SvgChart cdf({parsed(joined(threeStateLines()))}, {"three"}, true);
  const std::vector<Vertex> up = vertices(cdf.byClass("step")[0]->attribute("d"));
  ASSERT_FALSE(up.empty());
  // The smallest probability above 0 is 8/13: the axis starts at 0.1.
  EXPECT_EQ(cdf.tickLabels("y-ticks"), (std::vector<std::string>{"0.1", "1"}));
  EXPECT_NEAR(up.front().y, bottomOf(cdf), 0.011);
  const AxisMap yc0 = cdf.logMap("y-ticks", "y");
  const AxisMap yc{yc0.value0, yc0.pos0 - 4, yc0.value1, yc0.pos1 - 4};
  EXPECT_TRUE(passesThrough(up, cdf.map("x-ticks", "x")(1), yc(std::log10(11.0 / 13))));
  EXPECT_NEAR(up.back().y, yc(0), 0.011);

  const SvgChart ccdf(
      {parsed(joined(threeStateLines(plottest::kComplementaryTitle, plottest::kComplementaryPoints)))},
      {"three"}, true);
  const std::vector<Vertex> down = vertices(ccdf.byClass("step")[0]->attribute("d"));
  ASSERT_FALSE(down.empty());
  const AxisMap y0 = ccdf.logMap("y-ticks", "y");
  const AxisMap y{y0.value0, y0.pos0 - 4, y0.value1, y0.pos1 - 4};
  EXPECT_NEAR(down.front().y, y(0), 0.011);
  EXPECT_TRUE(passesThrough(down, ccdf.map("x-ticks", "x")(1), y(std::log10(2.0 / 13))));
  EXPECT_NEAR(down.back().y, bottomOf(ccdf), 0.011);
  EXPECT_EQ(ccdf.notes().back(), "1 point of probability 0 drawn on the bottom edge");
}

TEST(PlotSvgTest, ALogarithmicAxisHoldsTinyProbabilities) {
  struct Case {
    std::vector<std::string> points;
    const char* bottom;  // the first tick label
    bool clipped;        // a point below the lowest decade, drawn on the edge
  };
  const Case cases[] = {
      {{"0, 0.5", "1, 1e-300"}, "1e-300", false},
      // Subnormal: below the last decade of the normal doubles, where the
      // axis ends (its ticks every 20 decades).
      {{"0, 0.5", "1, 4.9e-324"}, "1e-300", true},
      // Nothing above 0: one decade below 1.
      {{"0, 0", "1, 0"}, "0.1", false},
      // A negative rounding residue counts as 0.
      {{"0, 0.5", "1, -1e-17"}, "0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points[1]);
    const SvgChart chart({parsed(joined(threeStateLines(plottest::kProbabilityTitle, c.points)))},
                         {"three"}, true);
    ASSERT_TRUE(chart.well_formed);
    const std::vector<std::string> labels = chart.tickLabels("y-ticks");
    ASSERT_GE(labels.size(), 2u);
    EXPECT_LE(labels.size(), static_cast<size_t>(kMaxTicks));
    EXPECT_EQ(labels.front(), c.bottom);
    EXPECT_EQ(labels.back(), "1");
    // Every stem inside the frame, with finite ends.
    const XmlElement& frame = *chart.byClass("frame")[0];
    const double top = std::stod(frame.attribute("y"));
    const double bottom = top + std::stod(frame.attribute("height"));
    for (const Vertex& v : vertices(chart.byClass("stems")[0]->attribute("d"))) {
      EXPECT_TRUE(std::isfinite(v.y));
      EXPECT_GT(v.y, top);
      EXPECT_LT(v.y, bottom);
    }
    const std::vector<std::string> notes = chart.notes();
    const bool clipped = std::find(notes.begin(), notes.end(),
                                   "1 point outside the y range, drawn at its edge") != notes.end();
    EXPECT_EQ(clipped, c.clipped);
  }
}

TEST(PlotSvgTest, OverlaidStemsAtTheSameValueStandSideBySide) {
  // a and b have stems at 0, 1 and 2; c at 2 and 3.
  const PlotFile a = parsed(joined(threeStateLines(plottest::kProbabilityTitle,
                                                   plottest::kProbabilityPoints)));
  const PlotFile c =
      parsed(joined(threeStateLines(plottest::kProbabilityTitle, {"2, 0.5", "3, 0.5"})));
  const SvgChart chart({a, a, c}, {"a", "b", "c"});
  const AxisMap x = chart.map("x-ticks", "x");
  const auto stems = chart.byClass("stems");
  ASSERT_EQ(stems.size(), 3u);
  std::vector<std::vector<double>> feet(3);  // the x of each series' stems
  for (size_t i = 0; i < 3; ++i) {
    const std::vector<Vertex> path = vertices(stems[i]->attribute("d"));
    for (size_t k = 0; k < path.size(); k += 2) feet[i].push_back(path[k].x);
  }
  ASSERT_EQ(feet[0].size(), 3u);
  ASSERT_EQ(feet[1].size(), 3u);
  ASSERT_EQ(feet[2].size(), 2u);
  // Two at a value: 3 units either side; three: 6 apart around it; one alone: on it.
  for (int v = 0; v < 2; ++v) {
    EXPECT_NEAR(feet[0][v], x(v) - 3, 0.011) << v;
    EXPECT_NEAR(feet[1][v], x(v) + 3, 0.011) << v;
  }
  EXPECT_NEAR(feet[0][2], x(2) - 6, 0.011);
  EXPECT_NEAR(feet[1][2], x(2), 0.011);
  EXPECT_NEAR(feet[2][0], x(2) + 6, 0.011);
  EXPECT_NEAR(feet[2][1], x(3), 0.011);
  // The markers move with their stems.
  const auto markers = chart.byClass("markers");
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_NEAR(std::stod(markers[1]->children.at(0).attribute("cx")), x(0) + 3, 0.011);
  EXPECT_NEAR(std::stod(markers[2]->children.at(1).attribute("cx")), x(3), 0.011);
  // A single probability plot keeps its stems on their values.
  const SvgChart single({a});
  const std::vector<Vertex> alone = vertices(single.byClass("stems")[0]->attribute("d"));
  const AxisMap xs = single.map("x-ticks", "x");
  for (int v = 0; v < 3; ++v) EXPECT_NEAR(alone[2 * v].x, xs(v), 0.011);
}

}  // namespace
