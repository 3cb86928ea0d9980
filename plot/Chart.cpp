#include "plot/Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Index tolerance, so that a tick a rounding error beyond an end still counts.
constexpr double kTickSlack = 1e-9;

double tickCount(double lo, double hi, double step) {
  return std::floor(hi / step + kTickSlack) - std::ceil(lo / step - kTickSlack) + 1;
}

std::vector<double> ticksAt(double lo, double hi, double step) {
  std::vector<double> ticks;
  const double first = std::ceil(lo / step - kTickSlack);
  const double last = std::floor(hi / step + kTickSlack);
  for (double k = first; k <= last && ticks.size() < static_cast<size_t>(kMaxTicks); ++k) {
    const double v = k * step;
    ticks.push_back(v == 0 ? 0.0 : v);  // no "-0" label
  }
  return ticks;
}

std::string xTickLabel(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// The file's fixed decimals while the number stays short; beyond 1e15 (and
// for any number that would need more room) the x labels' form, which a
// huge value cannot overflow or cut.
std::string yTickLabel(double v, int decimals) {
  if (v == 0) v = 0.0;  // no "-0"
  char text[64];
  const int length = std::abs(v) < 1e15
                         ? std::snprintf(text, sizeof text, "%.*f", decimals, v)
                         : -1;
  if (length < 0 || length >= static_cast<int>(sizeof text)) return xTickLabel(v);
  return text;
}

// The distinct values of `values`, in first-seen order, joined by " / ".
std::string joinDistinct(const std::vector<std::string>& values) {
  std::vector<std::string> seen;
  std::string joined;
  for (const std::string& v : values) {
    if (std::find(seen.begin(), seen.end(), v) != seen.end()) continue;
    if (!seen.empty()) joined += " / ";
    seen.push_back(v);
    joined += v;
  }
  return joined;
}

// "Project: p · Study: s · ...", with only the fields that all plots share.
std::string subtitle(const std::vector<PlotFile>& plots) {
  struct Field {
    const char* name;
    std::string PlotFile::*member;
  };
  const Field fields[] = {{"Project", &PlotFile::project},
                          {"Study", &PlotFile::study},
                          {"Experiment", &PlotFile::experiment},
                          {"Variable", &PlotFile::variable},
                          {"Time", &PlotFile::time}};
  std::string text;
  for (const Field& f : fields) {
    const std::string& first = plots.front().*f.member;
    if (first.empty()) continue;
    const bool shared = std::all_of(plots.begin(), plots.end(),
                                    [&](const PlotFile& p) { return p.*f.member == first; });
    if (!shared) continue;
    if (!text.empty()) text += " \u00b7 ";
    text += std::string(f.name) + ": " + first;
  }
  return text;
}

std::string yLabel(const std::vector<PlotFile>& plots) {
  const PlotKind kind = plots.front().kind;
  for (const PlotFile& p : plots) {
    if (p.kind != kind) return "Probability";
  }
  switch (kind) {
    // The file's y label reads P(X = x) whatever the plot, so it only fits
    // the probability plot.
    case PlotKind::Probability: return plots.front().y_label;
    case PlotKind::Cumulative: return "Probability - P(X \u2264 x)";
    case PlotKind::Complementary: return "Probability - P(X > x)";
  }
  return "Probability";
}

struct Range {
  double lo = kInfinity;
  double hi = -kInfinity;
  void include(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return lo > hi; }
};

std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<double> tickValues(double lo, double hi, double interval) {
  if (!(hi > lo)) return {lo};
  if (interval > 0 && std::isfinite(interval)) {
    // interval times 1, 2, 5, 10, 20, 50, ...
    constexpr double kFactors[] = {1, 2, 5};
    double power = 1;
    for (int i = 0; std::isfinite(interval * power); ++i) {
      const double step = interval * power * kFactors[i % 3];
      if (i % 3 == 2) power *= 10;
      const double count = tickCount(lo, hi, step);
      if (count > kMaxTicks) continue;
      if (count >= 2) return ticksAt(lo, hi, step);
      break;
    }
  }
  // A round step for about five ticks; the halves keep the span finite.
  const double rough = (hi / 2 - lo / 2) * 0.4;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    const double step = factor * power;
    if (!(step > 0) || !std::isfinite(step)) break;
    const double count = tickCount(lo, hi, step);
    if (count <= 6 && count >= 2) return ticksAt(lo, hi, step);
  }
  return {lo, hi};
}

double LinearScale::operator()(double v) const {
  // Halved, so that neither difference overflows on a range near the
  // largest doubles.
  const double t = (v / 2 - lo / 2) / (hi / 2 - lo / 2);
  return from + t * (to - from);
}

namespace {

// The file's graph title, except for the complementary plot, whose file
// title names the density function although its points are P(X > x).
std::string title(const PlotFile& p) {
  return p.kind == PlotKind::Complementary ? "Complementary Distribution Function - P(X > x)"
                                           : p.title;
}

// A range whose halved span is 0 (equal ends, or ends a subnormal apart)
// would make the scale 0/0 and put every tick on one pixel: a unit on
// either side then.
void widenIfDegenerate(double& lo, double& hi) {
  if (hi / 2 - lo / 2 > 0) return;
  lo -= 1;
  hi += 1;
}

// The title, the subtitle and the axis labels.
void buildTexts(const std::vector<PlotFile>& plots, Chart& chart) {
  std::vector<std::string> titles;
  std::vector<std::string> x_labels;
  for (const PlotFile& p : plots) {
    titles.push_back(title(p));
    x_labels.push_back(p.x_label);
  }
  chart.title = joinDistinct(titles);
  chart.x_label = joinDistinct(x_labels);
  chart.y_label = yLabel(plots);
  chart.subtitle = subtitle(plots);
}

// y: the files' own range and ticks.
void buildYAxis(const std::vector<PlotFile>& plots, Chart& chart) {
  chart.y_lo = plots.front().y_minimum;
  chart.y_hi = plots.front().y_maximum;
  int decimals = 0;
  for (const PlotFile& p : plots) {
    chart.y_lo = std::min(chart.y_lo, p.y_minimum);
    chart.y_hi = std::max(chart.y_hi, p.y_maximum);
    decimals = std::max(decimals, p.y_decimals);
  }
  widenIfDegenerate(chart.y_lo, chart.y_hi);
  chart.y_zero = std::clamp(0.0, chart.y_lo, chart.y_hi);
  chart.y_one = std::clamp(1.0, chart.y_lo, chart.y_hi);
  for (double v : tickValues(chart.y_lo, chart.y_hi, plots.front().y_interval)) {
    chart.y_ticks.push_back({v, yTickLabel(v, decimals)});
  }
}

// "1", "0.1", "0.01", "0.001", then "1e-4", "1e-5", ...
std::string decadeLabel(double exponent) {
  if (exponent <= 0 && exponent >= -3) return yTickLabel(std::pow(10.0, exponent), static_cast<int>(-exponent));
  char text[32];
  std::snprintf(text, sizeof text, "1e%.0f", exponent);
  return text;
}

// A logarithmic y axis, in decades: from the decade of the smallest
// probability above 0 up to the files' largest "Y Maximum" (1 when that is
// not above 0), ticks at whole decades (every 2, 5, 10, ... when there
// would be more than kMaxTicks).
void buildLogYAxis(const std::vector<PlotFile>& plots, Chart& chart) {
  double smallest = kInfinity;
  double top = 0;
  for (const PlotFile& p : plots) {
    if (std::isfinite(p.y_maximum)) top = std::max(top, p.y_maximum);
    for (const PlotPoint& q : p.points) {
      if (q.y > 0 && std::isfinite(q.y)) smallest = std::min(smallest, q.y);
    }
  }
  chart.log_y = true;
  // A top too small to hold a decade above the lowest one is taken as 1.
  chart.y_hi = top >= 1e-300 ? std::log10(top) : 0;
  // At least one whole decade below the top.
  const double highest_bottom = std::floor(chart.y_hi) - 1;
  const double floor_decade =
      smallest < kInfinity ? std::floor(std::log10(smallest)) : highest_bottom;
  chart.y_lo = std::clamp(floor_decade, double(kLowestDecade), highest_bottom);
  chart.y_zero = chart.y_lo;
  chart.y_one = std::clamp(0.0, chart.y_lo, chart.y_hi);
  for (double v : tickValues(chart.y_lo, chart.y_hi, 1)) {
    chart.y_ticks.push_back({v, decadeLabel(v)});
  }
  // Short enough for one line under the chart.
  chart.notes.push_back("logarithmic y axis from " + decadeLabel(chart.y_lo) +
                        "; a probability of 0 lies on its bottom edge");
}

// A point's probability as a position on the logarithmic axis: 0 (and a
// rounding residue below it) on the bottom edge, counted in `zeros`.
double decadePosition(double y, const Chart& chart, size_t& zeros) {
  if (y <= 0) {
    ++zeros;
    return chart.y_lo;
  }
  return std::log10(y);
}

// The series of one file, its points moved out of it: the points that are
// not finite left out, the others held inside the chart's y range. What
// cannot be drawn as written goes to the chart's notes, in an overlay after
// the series' label; `values` takes in the x of every point drawn.
void addSeries(PlotFile& p, const std::string& label, bool overlay, Chart& chart,
               Range& values) {
  const double y_slack = 1e-9 * (chart.y_hi - chart.y_lo);
  ChartSeries s;
  s.label = label;
  s.kind = p.kind;
  s.mean_text = p.mean_text;
  s.has_mean = std::isfinite(p.mean);
  s.mean = p.mean;
  const bool no_points = p.points.empty();
  size_t clipped = 0;
  size_t zeros = 0;
  s.points = std::move(p.points);
  const auto drawable = std::remove_if(s.points.begin(), s.points.end(), [](PlotPoint q) {
    return !std::isfinite(q.x) || !std::isfinite(q.y);
  });
  const size_t dropped = static_cast<size_t>(s.points.end() - drawable);
  s.points.erase(drawable, s.points.end());
  for (PlotPoint& point : s.points) {
    if (chart.log_y) point.y = decadePosition(point.y, chart, zeros);
    if (point.y < chart.y_lo - y_slack || point.y > chart.y_hi + y_slack) ++clipped;
    point.y = std::clamp(point.y, chart.y_lo, chart.y_hi);
    values.include(point.x);
  }
  const std::string prefix = overlay ? s.label + ": " : "";
  std::vector<std::string>& notes = chart.notes;
  if (no_points) notes.push_back(prefix + "the file has no points");
  if (dropped > 0) {
    notes.push_back(prefix + plural(dropped, "point", "points") + " not drawn: not finite");
  }
  if (zeros > 0) {
    notes.push_back(prefix + plural(zeros, "point", "points") +
                    " of probability 0 drawn on the bottom edge");
  }
  if (clipped > 0) {
    notes.push_back(prefix + plural(clipped, "point", "points") +
                    " outside the y range, drawn at its edge");
  }
  if (!s.has_mean) notes.push_back(prefix + "mean " + p.mean_text + " not marked: not finite");
  chart.series.push_back(std::move(s));
}

// One series per file, in file order. Returns the range of the x values
// drawn.
Range buildSeries(std::vector<PlotFile>& plots, const std::vector<std::string>& labels,
                  Chart& chart) {
  Range values;
  for (size_t i = 0; i < plots.size(); ++i) {
    addSeries(plots[i], i < labels.size() ? labels[i] : plots[i].variable, plots.size() > 1,
              chart, values);
  }
  return values;
}

// The x range: the files' range, widened to every point and mean, so that
// nothing falls outside, even where the file's maximum (1.04 times the
// largest value) lies below a negative largest value.
Range xRange(const std::vector<PlotFile>& plots, const Range& values,
             const std::vector<ChartSeries>& series, double interval) {
  Range x;
  for (const PlotFile& p : plots) {
    x.include(p.x_minimum);
    x.include(p.x_maximum);
  }
  x.include(values.lo);
  x.include(values.hi);
  for (const ChartSeries& s : series) {
    if (s.has_mean) x.include(s.mean);
  }
  // Around a single value, half its size on either side (or the interval
  // around 0), so that it stands in the middle.
  const auto widen = [&](double v) {
    const double half = v != 0 ? std::abs(v) / 2 : interval;
    x.include(v - half);
    x.include(v + half);
  };
  // All probability on one value.
  if (!values.empty() && values.lo == values.hi) widen(values.lo);
  if (x.empty()) {
    x.lo = 0;
    x.hi = 1;
  } else if (x.lo == x.hi) {
    widen(x.lo);
  }
  widenIfDegenerate(x.lo, x.hi);
  return x;
}

// x: the range above, with ticks at the files' largest interval.
void buildXAxis(const std::vector<PlotFile>& plots, const Range& values, Chart& chart) {
  double interval = 0;
  for (const PlotFile& p : plots) interval = std::max(interval, p.x_interval);
  const Range x = xRange(plots, values, chart.series, interval);
  chart.x_lo = x.lo;
  chart.x_hi = x.hi;
  for (double v : tickValues(chart.x_lo, chart.x_hi, interval)) {
    chart.x_ticks.push_back({v, xTickLabel(v)});
  }
}

}  // namespace

// The y axis comes before the series, which are held inside its range; the
// x axis after them, as it takes in every point drawn.
Chart buildChart(std::vector<PlotFile> plots, const std::vector<std::string>& labels,
                 bool log_y) {
  Chart chart;
  if (plots.empty()) return chart;
  buildTexts(plots, chart);
  if (log_y) {
    buildLogYAxis(plots, chart);
  } else {
    buildYAxis(plots, chart);
  }
  const Range values = buildSeries(plots, labels, chart);
  buildXAxis(plots, values, chart);
  return chart;
}
