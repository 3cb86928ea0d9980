#include "plot/SvgWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "plot/StemOffsets.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 500;
constexpr int kLeft = 72;        // frame, left edge
constexpr int kTop = 66;         // frame, top edge
constexpr int kRightGap = 24;    // from the frame's right edge to the border
constexpr int kBottomGap = 84;   // from the frame's bottom edge to the border, for ticks, label, a note
constexpr int kInset = 8;        // data area inside the frame, so that nothing hides behind it
constexpr int kLegendWidth = 200;
constexpr int kLegendRow = 18;
constexpr int kNoteRow = 15;
constexpr size_t kLegendChars = 30;
// Up to this many points per series get markers; beyond, they would only
// blur the line and swell the file.
constexpr size_t kMarkedPoints = 200;
// Between overlaid stems that share a column: their markers (radius 3) just
// touch, and the bars (width 2) stand clear of each other.
constexpr double kStemGap = 6;

// Distinct for the usual colour blindness, in the order of the files.
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

const char* colour(size_t i) { return kColours[i % std::size(kColours)]; }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t utf8Length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  size_t n = 0;
  uint32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  // Not characters in XML.
  const bool excluded = cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF;
  return overlong || surrogate || excluded ? 0 : n;
}

size_t characters(const std::string& text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The first `limit` characters of `text`, with "…" when cut.
std::string shortened(const std::string& text, size_t limit) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++chars > limit) return text.substr(0, i) + "\u2026";
  }
  return text;
}

// Coordinates in hundredths of a user unit, so that equal pixels compare
// equal and the text stays short.
using Centi = long long;

Centi centi(double v) {
  constexpr double kLimit = 1e12;
  // The chart keeps its ranges non-empty and finite, so no coordinate is
  // NaN; should one be, it must still not become an arbitrary integer.
  if (std::isnan(v)) return 0;
  return std::llround(std::clamp(v, -kLimit, kLimit) * 100);
}

void put(std::string& out, Centi c) {
  if (c < 0) {
    out += '-';
    c = -c;
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, c / 100).ptr;
  out.append(digits, end);
  const int fraction = static_cast<int>(c % 100);
  if (fraction != 0) {
    out += '.';
    out += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
  }
}

std::string num(double v) {
  std::string s;
  put(s, centi(v));
  return s;
}

struct Layout {
  int width = kWidth;
  int height = kHeight;
  double left = kLeft;
  double top = kTop;
  double right = 0;
  double bottom = 0;
  LinearScale x{};
  LinearScale y{};
};

Layout layout(const Chart& chart) {
  Layout l;
  const int notes = static_cast<int>(chart.notes.size());
  l.height += std::max(0, notes - 1) * kNoteRow;
  if (chart.legend()) {
    const int legend_bottom = kTop + static_cast<int>(chart.series.size()) * kLegendRow + 12;
    l.height = std::max(l.height, legend_bottom + std::max(0, notes - 1) * kNoteRow + kBottomGap);
  }
  l.right = l.width - kRightGap - (chart.legend() ? kLegendWidth : 0);
  l.bottom = l.height - kBottomGap - std::max(0, notes - 1) * kNoteRow;
  l.x = {chart.x_lo, chart.x_hi, l.left + kInset, l.right - kInset};
  l.y = {chart.y_lo, chart.y_hi, l.bottom - kInset, l.top + kInset};
  return l;
}

// Writes a step function as absolute path commands. Points that fall on the
// same hundredth of a unit share one vertical run that covers all their
// levels, so the drawing is the same and a million points stay small.
class StepPath {
 public:
  StepPath(std::string& d, Centi x, Centi y) : d_(d), column_(x), pen_(y) {
    d_ += 'M';
    put(d_, x);
    d_ += ' ';
    put(d_, y);
    enter_ = lo_ = hi_ = last_ = y;
  }

  void to(Centi x, Centi y) {
    if (x != column_) {
      flush();
      d_ += 'H';
      put(d_, x);
      column_ = x;
      enter_ = lo_ = hi_ = last_;
    }
    last_ = y;
    lo_ = std::min(lo_, y);
    hi_ = std::max(hi_, y);
  }

  void end(Centi x) {
    flush();
    if (x != column_) {
      d_ += 'H';
      put(d_, x);
    }
  }

 private:
  void vertical(Centi y) {
    if (y == pen_) return;
    d_ += 'V';
    put(d_, y);
    pen_ = y;
  }

  void flush() {
    pen_ = enter_;
    if (last_ == hi_) {
      vertical(lo_);
      vertical(hi_);
    } else if (last_ == lo_) {
      vertical(hi_);
      vertical(lo_);
    } else {
      vertical(lo_);
      vertical(hi_);
      vertical(last_);
    }
  }

  std::string& d_;
  Centi column_;
  Centi pen_;
  Centi enter_ = 0;
  Centi lo_ = 0;
  Centi hi_ = 0;
  Centi last_ = 0;
};

class Writer {
 public:
  explicit Writer(const Chart& chart) : chart_(chart), l_(layout(chart)) {}

  std::string run() {
    out_.reserve(4096);
    stemOffsets();
    header();
    grid();
    axes();
    for (size_t i = 0; i < chart_.series.size(); ++i) series(i);
    for (size_t i = 0; i < chart_.series.size(); ++i) mean(i);
    legend();
    notes();
    out_ += "</svg>\n";
    return std::move(out_);
  }

 private:
  void header() {
    const std::string w = std::to_string(l_.width);
    const std::string h = std::to_string(l_.height);
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
            "\" viewBox=\"0 0 " + w + " " + h +
            "\" font-family=\"Helvetica, Arial, sans-serif\" fill=\"#222\">\n";
    out_ += "<title>" + xmlEscape(chart_.title) + "</title>\n";
    out_ += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"white\"/>\n";
    out_ += "<text class=\"title\" x=\"" + num(l_.width / 2.0) +
            "\" y=\"28\" text-anchor=\"middle\" font-size=\"" +
            num(fontSize(chart_.title, 18, 0.6)) + "\" font-weight=\"bold\">" +
            xmlEscape(chart_.title) + "</text>\n";
    out_ += "<text class=\"subtitle\" x=\"" + num(l_.width / 2.0) +
            "\" y=\"48\" text-anchor=\"middle\" font-size=\"" +
            num(fontSize(chart_.subtitle, 12, 0.55)) + "\" fill=\"#555\">" +
            xmlEscape(chart_.subtitle) + "</text>\n";
  }

  // `size`, or smaller (down to 9) when the text would not fit the width
  // at `em` times the size per character: a rough measure that suits
  // Helvetica and its stand-ins.
  double fontSize(const std::string& text, double size, double em) const {
    const double chars = static_cast<double>(characters(text));
    const double room = l_.width - 20;
    if (chars * em * size <= room) return size;
    return std::max(9.0, std::floor(room / (chars * em) * 10) / 10);
  }

  void grid() {
    out_ += "<g class=\"grid\" stroke=\"#e4e4e4\" stroke-width=\"1\">\n";
    for (const Tick& t : chart_.x_ticks) {
      const std::string x = num(l_.x(t.value));
      out_ += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + num(l_.top) + "\" y2=\"" +
              num(l_.bottom) + "\"/>\n";
    }
    for (const Tick& t : chart_.y_ticks) {
      const std::string y = num(l_.y(t.value));
      out_ += "<line x1=\"" + num(l_.left) + "\" x2=\"" + num(l_.right) + "\" y1=\"" + y +
              "\" y2=\"" + y + "\"/>\n";
    }
    out_ += "</g>\n";
  }

  void axes() {
    out_ += "<rect class=\"frame\" x=\"" + num(l_.left) + "\" y=\"" + num(l_.top) +
            "\" width=\"" + num(l_.right - l_.left) + "\" height=\"" +
            num(l_.bottom - l_.top) + "\" fill=\"none\" stroke=\"#333\"/>\n";
    out_ += "<g class=\"x-ticks\" font-size=\"11\" text-anchor=\"middle\">\n";
    for (const Tick& t : chart_.x_ticks) {
      const std::string x = num(l_.x(t.value));
      out_ += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + num(l_.bottom) + "\" y2=\"" +
              num(l_.bottom + 5) + "\" stroke=\"#333\"/>\n";
      out_ += "<text class=\"tick-label\" x=\"" + x + "\" y=\"" + num(l_.bottom + 18) + "\">" +
              xmlEscape(t.label) + "</text>\n";
    }
    out_ += "</g>\n";
    out_ += "<g class=\"y-ticks\" font-size=\"11\" text-anchor=\"end\">\n";
    for (const Tick& t : chart_.y_ticks) {
      const double y = l_.y(t.value);
      out_ += "<line x1=\"" + num(l_.left - 5) + "\" x2=\"" + num(l_.left) + "\" y1=\"" +
              num(y) + "\" y2=\"" + num(y) + "\" stroke=\"#333\"/>\n";
      out_ += "<text class=\"tick-label\" x=\"" + num(l_.left - 8) + "\" y=\"" + num(y + 4) +
              "\">" + xmlEscape(t.label) + "</text>\n";
    }
    out_ += "</g>\n";
    out_ += "<text class=\"x-label\" x=\"" + num((l_.left + l_.right) / 2) + "\" y=\"" +
            num(l_.bottom + 42) + "\" text-anchor=\"middle\" font-size=\"13\">" +
            xmlEscape(chart_.x_label) + "</text>\n";
    out_ += "<text class=\"y-label\" transform=\"translate(22 " +
            num((l_.top + l_.bottom) / 2) +
            ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">" +
            xmlEscape(chart_.y_label) + "</text>\n";
  }

  void series(size_t i) {
    const ChartSeries& s = chart_.series[i];
    out_ += "<g class=\"series\" stroke=\"" + std::string(colour(i)) + "\" fill=\"" +
            colour(i) + "\">\n";
    if (s.kind == PlotKind::Probability) {
      stems(s, i);
    } else {
      steps(s);
    }
    out_ += "</g>\n";
  }

  // Right-continuous: each level holds from its point up to the next one.
  // Left of the first point P(X <= x) is 0 and P(X > x) is 1.
  void steps(const ChartSeries& s) {
    const double start = s.kind == PlotKind::Cumulative ? chart_.y_zero : chart_.y_one;
    std::string d;
    d.reserve(32 + 16 * std::min<size_t>(s.points.size(), 200000));
    StepPath path(d, centi(l_.x.from), centi(l_.y(start)));
    for (const PlotPoint& p : s.points) path.to(centi(l_.x(p.x)), centi(l_.y(p.y)));
    path.end(centi(l_.x.to));
    out_ += "<path class=\"step\" fill=\"none\" stroke-width=\"2\" d=\"" + d + "\"/>\n";
    if (s.points.size() > kMarkedPoints) return;
    // A filled dot where each level starts, an open one where the last ends.
    out_ += "<g class=\"markers\">\n";
    double before = start;
    for (const PlotPoint& p : s.points) {
      const std::string x = num(l_.x(p.x));
      if (p.y != before) {
        out_ += "<circle cx=\"" + x + "\" cy=\"" + num(l_.y(before)) +
                "\" r=\"3\" fill=\"white\" stroke-width=\"1.5\"/>\n";
      }
      out_ += "<circle cx=\"" + x + "\" cy=\"" + num(l_.y(p.y)) + "\" r=\"3\"/>\n";
      before = p.y;
    }
    out_ += "</g>\n";
  }

  // Overlaid probability plots with stems in the same column: where they
  // are moved to, so that none hides another.
  void stemOffsets() {
    std::vector<std::vector<long long>> columns(chart_.series.size());
    size_t with_stems = 0;
    for (size_t i = 0; i < chart_.series.size(); ++i) {
      const ChartSeries& s = chart_.series[i];
      if (s.kind != PlotKind::Probability) continue;
      ++with_stems;
      for (const PlotPoint& p : s.points) columns[i].push_back(centi(l_.x(p.x)));
    }
    if (with_stems > 1) offsets_.emplace(columns, centi(kStemGap));
  }

  Centi offset(size_t series, Centi column) const {
    return offsets_ ? (*offsets_)(series, column) : 0;
  }

  // A bar from 0 up to each probability; bars on the same hundredth of a
  // unit are drawn once, as long as the longest.
  void stems(const ChartSeries& s, size_t i) {
    const Centi base = centi(l_.y(chart_.y_zero));
    std::string d;
    d.reserve(32 + 24 * std::min<size_t>(s.points.size(), 200000));
    bool open = false;
    Centi column = 0;
    Centi lo = base;
    Centi hi = base;
    const auto flush = [&] {
      if (!open) return;
      // From the foot of the stem where it has one.
      const Centi from = hi == base ? hi : lo;
      d += 'M';
      put(d, column + offset(i, column));
      d += ' ';
      put(d, from);
      d += 'V';
      put(d, from == hi ? lo : hi);
    };
    for (const PlotPoint& p : s.points) {
      const Centi x = centi(l_.x(p.x));
      const Centi y = centi(l_.y(p.y));
      if (!open || x != column) {
        flush();
        open = true;
        column = x;
        lo = hi = base;
      }
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    flush();
    out_ += "<path class=\"stems\" fill=\"none\" stroke-width=\"2\" d=\"" + d + "\"/>\n";
    if (s.points.size() > kMarkedPoints) return;
    out_ += "<g class=\"markers\">\n";
    for (const PlotPoint& p : s.points) {
      const Centi x = centi(l_.x(p.x));
      std::string cx;
      put(cx, x + offset(i, x));
      out_ += "<circle cx=\"" + cx + "\" cy=\"" + num(l_.y(p.y)) + "\" r=\"3\"/>\n";
    }
    out_ += "</g>\n";
  }

  void mean(size_t i) {
    const ChartSeries& s = chart_.series[i];
    if (!s.has_mean) return;
    const double x = l_.x(s.mean);
    const std::string xs = num(x);
    out_ += "<g class=\"mean\" stroke=\"" + std::string(colour(i)) + "\" fill=\"" + colour(i) +
            "\">\n";
    out_ += "<line x1=\"" + xs + "\" x2=\"" + xs + "\" y1=\"" + num(l_.top) + "\" y2=\"" +
            num(l_.bottom) + "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n";
    // Right of the line, or left of it near the right edge; one row per
    // series so that close means do not overwrite each other. The white
    // outline keeps the text legible over the curves.
    const bool left = x > l_.right - 130;
    out_ += "<text class=\"mean-label\" x=\"" + num(left ? x - 5 : x + 5) + "\" y=\"" +
            num(l_.top + 22 + 15 * static_cast<double>(i)) + "\" text-anchor=\"" +
            (left ? "end" : "start") +
            "\" font-size=\"12\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\">"
            "mean " + xmlEscape(s.mean_text) + "</text>\n";
    out_ += "</g>\n";
  }

  void legend() {
    if (!chart_.legend()) return;
    const double x = l_.right + 16;
    out_ += "<g class=\"legend\" font-size=\"11\">\n";
    for (size_t i = 0; i < chart_.series.size(); ++i) {
      const ChartSeries& s = chart_.series[i];
      const double y = l_.top + 8 + kLegendRow * static_cast<double>(i);
      out_ += "<g class=\"legend-entry\">\n<title>" + xmlEscape(s.label) + "</title>\n";
      out_ += "<line x1=\"" + num(x) + "\" x2=\"" + num(x + 22) + "\" y1=\"" + num(y) +
              "\" y2=\"" + num(y) + "\" stroke=\"" + colour(i) + "\" stroke-width=\"3\"/>\n";
      out_ += "<text x=\"" + num(x + 28) + "\" y=\"" + num(y + 4) + "\">" +
              xmlEscape(shortened(s.label, kLegendChars)) + "</text>\n</g>\n";
    }
    out_ += "</g>\n";
  }

  void notes() {
    if (chart_.notes.empty()) return;
    out_ += "<g class=\"notes\" font-size=\"11\" fill=\"#a02020\">\n";
    for (size_t i = 0; i < chart_.notes.size(); ++i) {
      out_ += "<text x=\"" + num(l_.left) + "\" y=\"" +
              num(l_.bottom + 62 + kNoteRow * static_cast<double>(i)) + "\">" +
              xmlEscape(chart_.notes[i]) + "</text>\n";
    }
    out_ += "</g>\n";
  }

  const Chart& chart_;
  Layout l_;
  std::string out_;
  std::optional<StemOffsets> offsets_;
};

}  // namespace

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t n = utf8Length(text, i);
      if (n == 0) {
        out += kReplacement;
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += kReplacement;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return out;
}

std::string renderSvg(const Chart& chart) { return Writer(chart).run(); }
