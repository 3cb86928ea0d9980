// Charts of plot files at the edges of the doubles: ranges near the largest
// values, subnormal ranges, tick intervals far below the range. Whatever the
// file, every tick of the drawn chart has its own finite position inside
// the frame, and every label says the value it stands at.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "PlotTestSupport.h"
#include "XmlDocument.h"
#include "plot/Chart.h"
#include "plot/SvgWriter.h"

namespace {

using plottest::XmlElement;

struct DrawnTick {
  std::string label;
  double position;  // x for the x axis, y for the y axis
};

struct Drawn {
  XmlElement root;
  double left = 0, right = 0, top = 0, bottom = 0;  // the frame
  std::vector<DrawnTick> x_ticks, y_ticks;
};

// The three-state plot file with the given setting lines replaced.
PlotFile plotWith(const std::vector<std::pair<std::string, std::string>>& settings,
                  const std::vector<std::string>& points) {
  std::vector<std::string> lines = plottest::threeStateLines(plottest::kProbabilityTitle, points);
  for (const auto& [key, value] : settings) {
    bool replaced = false;
    for (std::string& line : lines) {
      if (line.rfind(key + " ", 0) == 0) {
        line = key + " " + value;
        replaced = true;
      }
    }
    EXPECT_TRUE(replaced) << key;
  }
  return plottest::parsed(plottest::joined(lines));
}

Drawn draw(PlotFile plot) {
  std::vector<PlotFile> plots;
  plots.push_back(std::move(plot));
  const std::string svg = renderSvg(buildChart(std::move(plots), {"extreme"}));
  Drawn d;
  std::string error;
  EXPECT_TRUE(plottest::parseXml(svg, d.root, error)) << error;
  for (const XmlElement* frame : d.root.byClass("frame")) {
    d.left = std::stod(frame->attribute("x"));
    d.top = std::stod(frame->attribute("y"));
    d.right = d.left + std::stod(frame->attribute("width"));
    d.bottom = d.top + std::stod(frame->attribute("height"));
  }
  for (const auto& [cls, coordinate, ticks] :
       {std::tuple{"x-ticks", "x", &d.x_ticks}, std::tuple{"y-ticks", "y", &d.y_ticks}}) {
    for (const XmlElement* group : d.root.byClass(cls)) {
      for (const XmlElement* t : group->byClass("tick-label")) {
        ticks->push_back({t->text, std::stod(t->attribute(coordinate))});
      }
    }
  }
  return d;
}

// Each tick at a finite position of its own, inside the frame (the y label
// sits 4 pixels below its tick).
void expectDistinctTicksInside(const Drawn& d) {
  for (const auto& [ticks, lo, hi, offset] :
       {std::tuple{&d.x_ticks, d.left, d.right, 0.0}, std::tuple{&d.y_ticks, d.top, d.bottom, 4.0}}) {
    EXPECT_GE(ticks->size(), 2u);
    std::set<double> positions;
    for (const DrawnTick& t : *ticks) {
      SCOPED_TRACE(t.label);
      EXPECT_TRUE(std::isfinite(t.position));
      EXPECT_GE(t.position - offset, lo);
      EXPECT_LE(t.position - offset, hi);
      positions.insert(t.position);
    }
    EXPECT_EQ(positions.size(), ticks->size()) << "two ticks share a position";
  }
}

TEST(PlotExtremesTest, TicksOfExtremeRangesHaveFiniteDistinctPositionsInsideTheFrame) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> points;
  };
  const std::vector<Case> cases = {
      // The difference of the ends overflows unless the scale halves them.
      {"x near the largest doubles",
       {{"X Minimum", "-1.5e308"}, {"X Maximum", "1.5e308"}, {"X Interval", "5e307"}},
       {"-1.5e308, 0.5", "1.5e308, 0.5"}},
      // Half the difference of the ends is 0: 0/0 unless the range widens.
      {"x subnormal",
       {{"X Minimum", "0"}, {"X Maximum", "4.9e-324"}, {"X Interval", "4.9e-324"}, {"Mean:", "0"}},
       {"0, 0.5", "4.9e-324, 0.5"}},
      {"y near the largest doubles",
       {{"Y Minimum", "0"}, {"Y Maximum", "1.5e308"}, {"Y Interval", "1e306"}},
       {"0, 0.5", "1, 0.5"}},
      {"y subnormal", {{"Y Minimum", "0"}, {"Y Maximum", "4.9e-324"}, {"Y Interval", "4.9e-324"}},
       {"0, 0", "1, 4.9e-324"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectDistinctTicksInside(draw(plotWith(c.settings, c.points)));
  }
}

// A label cut to its buffer read 1e300 as about 1e62.
TEST(PlotExtremesTest, TickLabelsOfHugeValuesSayTheirValue) {
  const Drawn d = draw(plotWith(
      {{"Y Minimum", "0"}, {"Y Maximum", "1e300"}, {"Y Interval", "1e298"}}, {"0, 1", "1, 2"}));
  expectDistinctTicksInside(d);
  ASSERT_FALSE(d.y_ticks.empty());
  bool top_seen = false;
  for (const DrawnTick& t : d.y_ticks) {
    SCOPED_TRACE(t.label);
    const double value = std::stod(t.label);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 1e300 * (1 + 1e-9));
    if (std::abs(value - 1e300) <= 1e291) top_seen = true;
  }
  EXPECT_TRUE(top_seen) << "no tick reads 1e300";
  // Short values keep the file's two decimals.
  const Drawn usual = draw(plotWith({}, {"0, 0.5", "1, 0.5"}));
  ASSERT_FALSE(usual.y_ticks.empty());
  EXPECT_EQ(usual.y_ticks.front().label, "0.00");
}

}  // namespace
