#include "plot/SvgWriter.h"

#include <gtest/gtest.h>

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
                    const std::vector<std::string>& labels = {"three"}) {
    svg = renderSvg(buildChart(plots, labels));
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

}  // namespace
