/*
 * Turns one PV's per-state probabilities and ascending values into plot files. Each public
 * function builds the points through DistributionPoints into xs and ys, then hands them to
 * writeCumulativePlot or writeProbabilityPlot, which pick the title and call writeSplotFile. Each
 * function comes in two forms: one fills scratch arrays that the caller supplies, with
 * getNumberOfStates() entries, and the other allocates a PointArrays of that size for one call and
 * forwards to the first. The probability form also appends the PV's CSV block, after its plot
 * file.
 */
#include "pv/PlotFiles.h"

#include <memory>

#include "pv/CsvBlocks.h"
#include "pv/DistributionPoints.h"
#include "pv/PlotWriter.h"
#include "pv/SplotFormat.h"
#include "statespace/BaseStateLevel.h"

namespace {

// Scratch for the points when the caller supplies none.
struct PointArrays {
  // With n of 0 or below, one entry each is still allocated, so a level with no states passes real
  // pointers on instead of asking new[] for a non-positive size.
  explicit PointArrays(int n)
      : xs(new double[n > 0 ? n : 1]), ys(new double[n > 0 ? n : 1]) {}
  // Owned here and freed when the PointArrays leaves scope, which is after the forwarded call has
  // returned; the callee only borrows the arrays.
  std::unique_ptr<double[]> xs;
  std::unique_ptr<double[]> ys;
};

}  // namespace

void writeCumulativePlot(const RunNames& names, const char* pvName, const char* path,
                         bool complementary, double time, double mean, double variance, int count,
                         const double* xs, const double* ys, FILE* resultsFile) {
  // The title is the only thing that sets a complementary plot apart from a plain one here; the
  // points the caller built carry the rest.
  const char* title = complementary ? splot::kComplementaryTitle : splot::kCumulativeTitle;
  writeSplotFile(path, title, names, pvName, time, mean, variance, count, xs, ys, resultsFile);
}

void writeProbabilityPlot(const RunNames& names, int pvIndex, const char* pvName,
                          const char* path, double startTime, double stopTime, double mean,
                          double variance, int dbExpIndex, int count, const double* xs,
                          const double* ys, FILE* resultsFile, FILE* csvFile) {
  // The probability plot is stamped with the start time only; stopTime reaches just the CSV block.
  writeSplotFile(path, splot::kProbabilityTitle, names, pvName, startTime, mean, variance, count,
                 xs, ys, resultsFile);
  // The CSV block is written after the plot file, so for each PV its plot file comes first.
  writeCSVFile(csvFile, &names, dbExpIndex, pvIndex, pvName, startTime, stopTime, mean, variance,
               count, xs, ys);
}

void plot_cdf(BaseStateLevel* level, const RunNames& names, int pvIndex,
              const char* path, const double* probabilities, const double* values, double time,
              double mean, double variance, FILE* resultsFile, double* xs, double* ys) {
  // count is the number of points that cumulativePoints produced; only the first count entries of
  // xs and ys are written.
  const int count = cumulativePoints(level->getNumberOfStates(), probabilities, values, xs, ys);
  writeCumulativePlot(names, level->getPVName(pvIndex), path, false, time, mean, variance, count,
                      xs, ys, resultsFile);
}

void plot_cdf(BaseStateLevel* level, const RunNames& names, int pvIndex,
              const char* path, const double* probabilities, const double* values, double time,
              double mean, double variance, FILE* resultsFile) {
  // Sized from the same level whose state count the forwarded call reads, so the scratch always
  // matches.
  PointArrays points(level->getNumberOfStates());
  plot_cdf(level, names, pvIndex, path, probabilities, values, time, mean, variance, resultsFile,
           points.xs.get(), points.ys.get());
}

void comp_plot_cdf(BaseStateLevel* level, const RunNames& names, int pvIndex,
                   const char* path, const double* probabilities, const double* values,
                   double time, double mean, double variance, FILE* resultsFile, double* xs,
                   double* ys) {
  // Same flow as plot_cdf, but the points come from complementaryPoints and the complementary
  // title is chosen.
  const int count =
      complementaryPoints(level->getNumberOfStates(), probabilities, values, xs, ys);
  writeCumulativePlot(names, level->getPVName(pvIndex), path, true, time, mean, variance, count,
                      xs, ys, resultsFile);
}

void comp_plot_cdf(BaseStateLevel* level, const RunNames& names, int pvIndex,
                   const char* path, const double* probabilities, const double* values,
                   double time, double mean, double variance, FILE* resultsFile) {
  PointArrays points(level->getNumberOfStates());
  comp_plot_cdf(level, names, pvIndex, path, probabilities, values, time, mean, variance,
                resultsFile, points.xs.get(), points.ys.get());
}

void gen_pdf_db(BaseStateLevel* level, const RunNames& names, int pvIndex,
                const char* path, const double* probabilities, const double* values,
                double startTime, double stopTime, double mean, double variance, int dbExpIndex,
                FILE* resultsFile, FILE* csvFile, double* xs, double* ys) {
  // The probability points are built once and then serve both the plot file and the CSV block.
  const int count = probabilityPoints(level->getNumberOfStates(), probabilities, values, xs, ys);
  writeProbabilityPlot(names, pvIndex, level->getPVName(pvIndex), path, startTime, stopTime, mean,
                       variance, dbExpIndex, count, xs, ys, resultsFile, csvFile);
}

void gen_pdf_db(BaseStateLevel* level, const RunNames& names, int pvIndex,
                const char* path, const double* probabilities, const double* values,
                double startTime, double stopTime, double mean, double variance, int dbExpIndex,
                FILE* resultsFile, FILE* csvFile) {
  // A fresh PointArrays is made for every call; callers that handle many PVs can use the scratch
  // form instead and reuse one buffer.
  PointArrays points(level->getNumberOfStates());
  gen_pdf_db(level, names, pvIndex, path, probabilities, values, startTime, stopTime, mean,
             variance, dbExpIndex, resultsFile, csvFile, points.xs.get(), points.ys.get());
}
