#include "plot/PlotFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "pv/SplotFormat.h"

namespace {

// The lines that carry a value, each allowed once. A complete file has all of
// them except the time, which only a transient solution writes; a file that
// lacks one was cut short.
enum Key {
  kTitle,
  kVariable,
  kTime,
  kMean,
  kVariance,
  kProject,
  kStudy,
  kExperiment,
  kPoints,
  kXLabel,
  kXMaximum,
  kXMinimum,
  kXInterval,
  kYLabel,
  kYMaximum,
  kYMinimum,
  kYInterval,
  kYNumberStyle,
  kIgnored,  // layout and font settings that a chart takes from elsewhere
};
constexpr int kValueKeys = kIgnored;

// Far beyond any line the solver writes; a file with longer lines is
// something else, and is not buffered whole.
constexpr size_t kLongestLine = 1 << 20;

// Room for this many points (16 MiB) is the most taken before they are read.
constexpr unsigned long long kMostPointsAtOnce = 1 << 20;

struct Keyword {
  std::string_view word;
  Key key;
};

// In the order the solver writes them. A keyword matches a line that begins
// with it and ends there or goes on with a space, so no two can both match.
constexpr Keyword kKeywords[] = {
    {splot::kNewGraph, kIgnored},
    {splot::kSize, kIgnored},
    {splot::kGraphFont, kIgnored},
    {splot::kGraphTitle, kTitle},
    {splot::kNewText, kIgnored},
    {splot::kVariableName, kVariable},
    {splot::kTime, kTime},
    {splot::kMean, kMean},
    {splot::kVariance, kVariance},
    {splot::kTextFont, kIgnored},
    {splot::kProjectName, kProject},
    {splot::kStudyName, kStudy},
    {splot::kExperimentName, kExperiment},
    {splot::kNewCurve, kIgnored},
    {splot::kCurve, kIgnored},
    {splot::kNewPoints, kPoints},
    {splot::kXLabel, kXLabel},
    {splot::kXFont, kIgnored},
    {splot::kXMaximum, kXMaximum},
    {splot::kXMinimum, kXMinimum},
    {splot::kXInterval, kXInterval},
    {splot::kYLabel, kYLabel},
    {splot::kYFont, kIgnored},
    {splot::kYMaximum, kYMaximum},
    {splot::kYMinimum, kYMinimum},
    {splot::kYInterval, kYInterval},
    {splot::kYNumberStyle, kYNumberStyle},
};

std::string_view keyName(Key key) {
  for (const Keyword& k : kKeywords) {
    if (k.key == key) return k.word;
  }
  return "?";
}

bool isBlank(std::string_view s) {
  return s.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A line shown in a message: cut short, with anything unprintable replaced.
std::string quoted(std::string_view line) {
  constexpr size_t kShown = 40;
  std::string out = "\"";
  for (size_t i = 0; i < line.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
  }
  if (line.size() > kShown) out += "...";
  return out + "\"";
}

// A whole field as one number, in the C locale's notation whatever the
// process locale; "nan" and "inf", as printf writes them, are numbers too.
bool parseNumber(std::string_view s, double& value) {
  s = trim(s);
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, value);
  if (ec == std::errc::result_out_of_range && ptr == end) {
    // from_chars leaves the value alone here; strtod gives what printf's
    // reader would: infinity beyond the largest double, 0 below the smallest.
    // No locale is ever set, so its decimal point is '.'.
    value = std::strtod(std::string(s).c_str(), nullptr);
    return true;
  }
  return ec == std::errc() && ptr == end;
}

bool parsePoint(std::string_view line, PlotPoint& point) {
  const size_t comma = line.find(',');
  if (comma == std::string_view::npos) return false;
  return parseNumber(line.substr(0, comma), point.x) &&
         parseNumber(line.substr(comma + 1), point.y);
}

class Parser {
 public:
  Parser(const std::string& name, PlotFile& plot, std::string& error)
      : name_(name), plot_(plot), error_(error) {}

  // `size` is the length of the whole text when known, else 0.
  void expectSize(unsigned long long size) { expected_size_ = size; }

  // One line without its '\n'; `length` is the number of bytes it took in
  // the text, its end of line included.
  bool line(std::string_view line, size_t length) {
    consumed_ += length;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number_;
    // A file saved with old Mac line ends reads as one long line.
    if (line_number_ == 1 && line.find('\r') != std::string_view::npos) {
      return fail("the line ends are CR only; lines must end with LF or CR LF");
    }
    if (!(in_points_ ? pointLine(line) : settingLine(line))) return false;
    // At most one point per five bytes that follow ("0, 0\n"): room for
    // them at once, as a million points would otherwise be copied again and
    // again. Room that stays unused is never touched. The size is only what
    // the file system tells, not what the file holds (a sparse or damaged
    // file may claim terabytes), so the room is capped; beyond it the points
    // grow as they are read, and a bad file gets its message by line.
    if (in_points_ && plot_.points.capacity() == 0 && expected_size_ > consumed_) {
      plot_.points.reserve(static_cast<size_t>(
          std::min<unsigned long long>((expected_size_ - consumed_) / 5 + 1, kMostPointsAtOnce)));
    }
    return true;
  }

  // After the last line; `ended_by_newline` when the text is empty or its
  // last line has its '\n'.
  bool finish(bool ended_by_newline) {
    // The end of the file is then on the line after the last one.
    if (ended_by_newline) ++line_number_;
    if (in_points_) return fail("unexpected end of file in the \"New Points\" block");
    for (int key = 0; key < kValueKeys; ++key) {
      if (key == kTime || seen_[key]) continue;
      return fail("unexpected end of file: no \"" +
                  std::string(keyName(static_cast<Key>(key))) + "\" line");
    }
    return checkAxes();
  }

  long long lineNumber() const { return line_number_; }

  // All lines of `text`.
  bool run(std::string_view text) {
    expectSize(text.size());
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      if (!line(text.substr(start, end - start), end + 1 - start)) return false;
      start = end + 1;
    }
    return finish(text.empty() || text.back() == '\n');
  }

 private:
  bool fail(const std::string& what) {
    error_ = name_ + ":" + std::to_string(line_number_) + ": " + what;
    return false;
  }

  bool pointLine(std::string_view line) {
    if (isBlank(line)) {
      in_points_ = false;
      return true;
    }
    PlotPoint point{};
    if (!parsePoint(line, point)) {
      return fail("expected a point \"x, y\", found " + quoted(line));
    }
    // One point per distinct value, in ascending order: anything else is
    // not a distribution. Non-finite values are let through; the chart
    // leaves them out.
    if (std::isfinite(point.x)) {
      if (has_last_x_ && !(point.x > last_x_)) {
        return fail("the x values of the points must increase, found " + quoted(line));
      }
      has_last_x_ = true;
      last_x_ = point.x;
    }
    plot_.points.push_back(point);
    return true;
  }

  bool settingLine(std::string_view line) {
    if (isBlank(line) || line.front() == splot::kComment) return true;
    for (const Keyword& k : kKeywords) {
      if (line.substr(0, k.word.size()) != k.word) continue;
      std::string_view rest = line.substr(k.word.size());
      if (!rest.empty() && rest.front() != ' ') continue;
      if (k.key == kIgnored) return true;
      if (seen_[k.key]) return fail("a second \"" + std::string(k.word) + "\" line");
      seen_[k.key] = true;
      line_of_[k.key] = line_number_;
      if (!rest.empty()) rest.remove_prefix(1);
      return setting(k, rest, line);
    }
    return fail("unrecognised line " + quoted(line));
  }

  bool number(const Keyword& k, std::string_view rest, double& value) {
    if (parseNumber(rest, value)) return true;
    return fail("expected a number after \"" + std::string(k.word) + "\", found " +
                quoted(rest));
  }

  bool setting(const Keyword& k, std::string_view rest, std::string_view line) {
    switch (k.key) {
      case kTitle: return title(rest);
      case kVariable: plot_.variable = rest; return true;
      case kTime: plot_.time = trim(rest); return true;
      case kMean:
        plot_.mean_text = trim(rest);
        return number(k, rest, plot_.mean);
      case kVariance: {
        double ignored = 0;
        return number(k, rest, ignored);
      }
      case kProject: plot_.project = rest; return true;
      case kStudy: plot_.study = rest; return true;
      case kExperiment: plot_.experiment = rest; return true;
      case kPoints:
        if (!isBlank(rest)) return fail("unrecognised line " + quoted(line));
        in_points_ = true;
        return true;
      case kXLabel: plot_.x_label = rest; return true;
      case kXMaximum: return number(k, rest, plot_.x_maximum);
      case kXMinimum: return number(k, rest, plot_.x_minimum);
      case kXInterval:
        if (!number(k, rest, plot_.x_interval)) return false;
        if (!(plot_.x_interval > 0) || plot_.x_interval == HUGE_VAL) {
          return fail("the x interval must be a positive number, found " + quoted(rest));
        }
        return true;
      case kYLabel: plot_.y_label = rest; return true;
      case kYMaximum: return number(k, rest, plot_.y_maximum);
      case kYMinimum: return number(k, rest, plot_.y_minimum);
      case kYInterval: return number(k, rest, plot_.y_interval);
      case kYNumberStyle: return numberStyle(rest);
      case kIgnored: break;
    }
    return true;
  }

  bool title(std::string_view rest) {
    plot_.title = rest;
    if (rest == splot::kProbabilityTitle) {
      plot_.kind = PlotKind::Probability;
    } else if (rest == splot::kCumulativeTitle) {
      plot_.kind = PlotKind::Cumulative;
    } else if (rest == splot::kComplementaryTitle) {
      plot_.kind = PlotKind::Complementary;
    } else {
      return fail("unknown graph title " + quoted(rest) +
                  ", so the kind of plot is not known");
    }
    return true;
  }

  bool numberStyle(std::string_view rest) {
    constexpr std::string_view kFloating = splot::kFloating;
    rest = trim(rest);
    double decimals = -1;
    if (rest.substr(0, kFloating.size()) != kFloating ||
        !parseNumber(rest.substr(kFloating.size()), decimals) || !(decimals >= 0) ||
        decimals > 10 || decimals != static_cast<int>(decimals)) {
      return fail("expected \"floating\" and a number of decimals from 0 to 10, found " +
                  quoted(rest));
    }
    plot_.y_decimals = static_cast<int>(decimals);
    return true;
  }

  // The y axis is taken as written, so it must make sense; a fault is told
  // on the last of its lines.
  bool checkAxes() {
    line_number_ = std::max({line_of_[kYMinimum], line_of_[kYMaximum], line_of_[kYInterval]});
    const double lo = plot_.y_minimum;
    const double hi = plot_.y_maximum;
    const double step = plot_.y_interval;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) {
      return fail("the y range from \"Y Minimum\" to \"Y Maximum\" is empty or not finite");
    }
    // Fewer than a thousand ticks keep the chart readable and its size small.
    if (!(step > 0) || !std::isfinite(step) || (hi - lo) / step > 1000) {
      return fail("the y interval must be positive and fit the y range at most 1000 times");
    }
    return true;
  }

  const std::string& name_;
  PlotFile& plot_;
  std::string& error_;
  long long line_number_ = 0;
  bool in_points_ = false;
  bool has_last_x_ = false;
  unsigned long long expected_size_ = 0;
  unsigned long long consumed_ = 0;
  double last_x_ = 0;
  bool seen_[kValueKeys] = {};
  long long line_of_[kValueKeys] = {};
};

}  // namespace

bool parsePlotFile(std::string_view text, const std::string& name, PlotFile& plot,
                   std::string& error) {
  plot = PlotFile{};
  return Parser(name, plot, error).run(text);
}

bool readPlotFile(const std::string& path, PlotFile& plot, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a directory, not a plot file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  // Line by line through a buffer, so that a large file is never held whole.
  plot = PlotFile{};
  Parser parser(path, plot, error);
  const auto size = std::filesystem::file_size(path, ec);
  parser.expectSize(ec ? 0 : size);
  std::string pending;  // the start of a line that the buffer cut
  char buffer[1 << 16];
  bool any = false;
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const std::string_view chunk(buffer, static_cast<size_t>(in.gcount()));
    any = true;
    size_t start = 0;
    for (size_t end; (end = chunk.find('\n', start)) != std::string_view::npos; start = end + 1) {
      std::string_view line = chunk.substr(start, end - start);
      if (!pending.empty()) {
        pending += line;
        line = pending;
      }
      if (!parser.line(line, line.size() + 1)) return false;
      pending.clear();
    }
    pending += chunk.substr(start);
    if (pending.size() > kLongestLine) {
      error = path + ":" + std::to_string(parser.lineNumber() + 1) +
              ": a line longer than 1 MiB; not a plot file";
      return false;
    }
  }
  if (in.bad()) {
    error = path + ": cannot read: " + std::strerror(errno);
    return false;
  }
  if (!pending.empty() && !parser.line(pending, pending.size())) return false;
  return parser.finish(!any || pending.empty());
}
