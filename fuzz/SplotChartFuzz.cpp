// The chart program's whole path on one untrusted plot file: read it, build
// the chart, write the SVG. The SVG must be well-formed XML whose every
// coordinate is a finite number, whatever the file holds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "plot/Chart.h"
#include "plot/PlotFile.h"
#include "plot/SvgWriter.h"
#include "plot/XmlDocument.h"

namespace {

// Attributes that place or size something on the canvas.
bool isGeometry(const std::string& key) {
  static const char* const kKeys[] = {"x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "r",
                                      "width", "height"};
  for (const char* k : kKeys) {
    if (key == k) return true;
  }
  return false;
}

void checkFinite(const plottest::XmlElement& element) {
  for (const auto& [key, value] : element.attributes) {
    if (key == "points" || key == "d" || isGeometry(key)) {
      // Every number in it; "nan" or "inf" anywhere is a fault too.
      if (value.find("nan") != std::string::npos || value.find("inf") != std::string::npos) {
        std::abort();
      }
    }
    if (isGeometry(key)) {
      char* end = nullptr;
      const double v = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || !std::isfinite(v)) std::abort();
    }
  }
  for (const plottest::XmlElement& child : element.children) checkFinite(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  PlotFile plot;
  std::string error;
  if (!parsePlotFile(fuzzsupport::asText(data, size), "fuzz.splot", plot, error)) return 0;
  // Both probability axes: the linear one and the logarithmic one.
  for (const bool log_y : {false, true}) {
    std::vector<PlotFile> plots;
    plots.push_back(plot);
    const Chart chart = buildChart(std::move(plots), {"fuzz"}, log_y);
    const std::string svg = renderSvg(chart);
    plottest::XmlElement root;
    if (!plottest::parseXml(svg, root, error)) std::abort();
    checkFinite(root);
  }
  return 0;
}
