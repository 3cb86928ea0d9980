/*
 * Writes one plot file in the plotting tool's text format and chooses its x tick interval.
 * writeSplotFile opens the file as staged output and writes, in order: the header comment, the
 * graph settings, three text boxes (PV figures, run names, an empty one), the points as a
 * yhistogram curve, and then the x and y axes. It then finishes the staged output. The x range is
 * taken from the first and last points, which assumes xs is ascending, and xTickInterval derives
 * the tick from the last point.
 */
#include "pv/PlotWriter.h"

#include <cerrno>
#include <climits>
#include <cmath>

#include "pv/DistributionPoints.h"
#include "pv/SplotFormat.h"
#include "report/OpenFailure.h"
#include "report/ReportHelpers.h"
#include "report/StagedOutput.h"

namespace {

constexpr const char* kCannotOpenPlotFile = "plot_pdf: cannot open plot file";

// The x of each text box is kTextX times the largest x, so it scales with the data, while the
// boxes' y values stay fixed.
constexpr double kTextX = 0.05;
constexpr double kFirstTextY = 1.8;
constexpr double kSecondTextY = 1.65;
constexpr double kThirdTextY = 1.5;
// The x axis runs 4% past the last point.
constexpr double kXMaximumFactor = 1.04;

// The largest member of 1, 5, 10, 25, 50, ... that an unsigned 64-bit value holds.
constexpr unsigned long long kLargestTickInterval = 10000000000000000000ULL;

}  // namespace

unsigned long long xTickInterval(double xmax) {
  // Example: xmax 1234 gives L = trunc(123.4 + 0.5) = 123, and the loop walks 1, 5, 10, 25, 10,
  // 50, 100, 250 and stops at 250.
  const double l = std::trunc(xmax / 10 + 0.5);
  if (!(l > 1.0)) return 1;
  // The cap comes before the cast, because converting a double beyond the unsigned 64-bit range is
  // undefined; it also keeps the multiplications below from overflowing.
  if (l > static_cast<double>(kLargestTickInterval)) return kLargestTickInterval;
  const unsigned long long target = static_cast<unsigned long long>(l);
  unsigned long long interval = 1;
  // 5, 10, 25, 10, 50, 100, 250, 100, 500, ...
  for (int step = 0; interval < target; step = (step + 1) % 4) {
    switch (step) {
      case 0: interval *= 5; break;
      case 1: interval *= 2; break;
      // At this step interval is a power of ten of at least 10, so halving it is exact; in the
      // next step 25, 250, ... are divisible by 5, so that division is exact too.
      case 2: interval = interval / 2 * 5; break;
      default: interval = interval / 5 * 2; break;
    }
  }
  return interval;
}

void writeSplotFile(const char* path, const char* title, const RunNames& names,
                    const char* pvName, double time, double mean, double variance, int count,
                    const double* xs, const double* ys, FILE* resultsFile) {
  using namespace splot;
  FILE* out = openStagedOutput(path);
  // errno is passed straight after the failed open, before any other call can change it.
  if (out == nullptr) fatal_open_error(resultsFile, kCannotOpenPlotFile, path, errno);

  // With no points both ends are 0, so the text boxes sit at x 0 and xTickInterval(0) gives 1.
  const double xmax = count > 0 ? unsignedZero(xs[count - 1]) : 0.0;
  const double xmin = count > 0 ? unsignedZero(xs[0]) : 0.0;
  const double textX = kTextX * xmax;

  std::fprintf(out, "%c%s  pdf\n", kComment, pvName);
  std::fprintf(out, "%cat time %1.15g\n", kComment, time);
  std::fprintf(out, "%s\n", kNewGraph);
  std::fprintf(out, "%s 5 by 5\n\n", kSize);
  std::fprintf(out, "%s HELVETICA15\n\n", kGraphFont);
  std::fprintf(out, "%s %s\n", kGraphTitle, title);

  std::fprintf(out, "%s %f, %f\n", kNewText, textX, kFirstTextY);
  std::fprintf(out, "%s %s\n", kVariableName, pvName);
  // A negative time leaves the Time line out; the header comment above still prints it.
  if (time >= 0) std::fprintf(out, "%s %f\n", kTime, time);
  std::fprintf(out, "%s %f\n", kMean, mean);
  std::fprintf(out, "%s %f\n\n", kVariance, variance);
  std::fprintf(out, "%s HELVETICA11\n\n", kTextFont);

  std::fprintf(out, "%s %f, %f\n", kNewText, textX, kSecondTextY);
  std::fprintf(out, "%s %s\n", kProjectName, names.project.c_str());
  std::fprintf(out, "%s %s\n", kStudyName, names.study.c_str());
  std::fprintf(out, "%s %s\n\n", kExperimentName, names.experiment.c_str());
  std::fprintf(out, "%s HELVETICA11\n\n", kTextFont);

  // The third text box stays empty.
  std::fprintf(out, "%s %f, %f\n", kNewText, textX, kThirdTextY);
  std::fputs("\n", out);
  std::fprintf(out, "%s HELVETICA11\n\n", kTextFont);

  std::fprintf(out, "%s\n", kNewCurve);
  std::fprintf(out, "%s symbol diamond size 3\n", kCurve);
  std::fprintf(out, "%s type solid\n", kCurve);
  std::fprintf(out, "%s gray 0.8\n", kCurve);
  std::fprintf(out, "%s interpolation yhistogram\n\n", kCurve);
  std::fprintf(out, "%s\n", kNewPoints);
  // %1.15g keeps 15 significant digits, so the points read back close to their computed values.
  for (int i = 0; i < count; ++i) std::fprintf(out, "%1.15g, %1.15g\n", unsignedZero(xs[i]), ys[i]);
  std::fputs("\n", out);

  std::fprintf(out, "%s %s - x\n", kXLabel, pvName);
  std::fprintf(out, "%s Helvetica12BI\n", kXFont);
  std::fprintf(out, "%s %1.15g\n", kXMaximum, kXMaximumFactor * xmax);
  std::fprintf(out, "%s %1.15g\n", kXMinimum, xmin);
  const unsigned long long interval = xTickInterval(xmax);
  if (interval <= static_cast<unsigned long long>(INT_MAX)) {
    std::fprintf(out, "%s %d\n", kXInterval, static_cast<int>(interval));
  } else {
    // Beyond the range of int: written as the unsigned value it is.
    std::fprintf(out, "%s %llu\n", kXInterval, interval);
  }
  // The same y axis for all three kinds of plot.
  std::fprintf(out, "%s Probability - P(X = x)\n", kYLabel);
  std::fprintf(out, "%s Helvetica12BI\n", kYFont);
  std::fprintf(out, "%s 1.05\n", kYMaximum);
  std::fprintf(out, "%s 0.00\n", kYMinimum);
  std::fprintf(out, "%s 0.1\n", kYInterval);
  std::fprintf(out, "%s %s 2\n\n", kYNumberStyle, kFloating);
  // This is the last use of out; nothing is written to the file after it.
  finishStagedOutput(out);
}
