// Renders a chart as a self-contained SVG document: 800 by 500 user units
// (taller when the notes or the legend need it), scalable through its viewBox.
#pragma once

#include <string>
#include <string_view>

#include "plot/Chart.h"

std::string renderSvg(const Chart& chart);

// `text` made safe as XML character data or attribute value: markup
// characters escaped, and control characters and invalid UTF-8 replaced by
// U+FFFD.
std::string xmlEscape(std::string_view text);
