// The chart drawn from one or more plot files: its texts, the data ranges
// and ticks of both axes, and one series per file with the points that can be
// drawn. Pixels are the SVG writer's business; LinearScale maps between the two.
#pragma once

#include <string>
#include <vector>

#include "plot/PlotFile.h"

struct Tick {
  double value;
  std::string label;
};

struct ChartSeries {
  std::string label;  // the legend's text
  PlotKind kind = PlotKind::Probability;
  // The finite points in file order, y held inside the chart's y range.
  std::vector<PlotPoint> points;
  bool has_mean = false;  // false when the mean is not finite
  double mean = 0;
  std::string mean_text;  // as the file writes it
};

struct Chart {
  std::string title;
  std::string subtitle;  // project, study, experiment, variable: those all files share
  std::string x_label;
  std::string y_label;
  double x_lo = 0;
  double x_hi = 1;
  std::vector<Tick> x_ticks;
  // On a logarithmic y axis (log_y) y_lo, y_hi, the tick values and every
  // point's y are powers of ten, log10 of the probability.
  bool log_y = false;
  double y_lo = 0;
  double y_hi = 1;
  // Where the probabilities 0 and 1 lie on the y axis, inside its range:
  // the start of the step plots and the foot of the stems.
  double y_zero = 0;
  double y_one = 1;
  std::vector<Tick> y_ticks;
  std::vector<ChartSeries> series;
  std::vector<std::string> notes;  // what could not be drawn as written
  bool legend() const { return series.size() > 1; }
};

// Builds the chart of `plots`, overlaid; labels[i] names plots[i] in the
// legend. The points move into the chart, which spares a copy of a million
// of them. With `log_y` the probability axis is logarithmic: it reaches
// down to the decade of the smallest probability above 0 (no lower than
// kLowestDecade), and a probability of 0, which such an axis cannot show,
// is drawn on its bottom edge and said so in a note.
Chart buildChart(std::vector<PlotFile> plots, const std::vector<std::string>& labels,
                 bool log_y = false);

// The bottom of a logarithmic probability axis at the lowest: 1e-307, the
// last decade of the normal doubles. Smaller probabilities are drawn on it.
constexpr int kLowestDecade = -307;

// The most ticks an axis gets; a finer interval in the file is thinned to a
// multiple of it.
constexpr int kMaxTicks = 20;

// Tick values at the multiples of `interval` within [lo, hi]. When these
// would be more than kMaxTicks, a multiple of the interval (2, 5, 10, 20, ...
// times it) is used; when fewer than two, a round step of 1, 2 or 5 times a
// power of ten that gives about five.
std::vector<double> tickValues(double lo, double hi, double interval);

// Maps data values in [lo, hi] linearly onto [from, to].
struct LinearScale {
  double lo;
  double hi;
  double from;
  double to;
  double operator()(double v) const;
};
