#include "pv/VariableReport.h"

#include <limits>

#include "pv/DistributionPoints.h"
#include "pv/PlotFiles.h"

namespace {

// A start time below this is no time (the steady-state measure passes -1).
constexpr double kTimeEpsilon = 1e-11;

constexpr const char* kSeparatorHalf = "***************************************";
constexpr const char* kSeparatorEnd = "***************************************\n";
constexpr const char* kPVNameLine = "Performance variable :  %s\n";
constexpr const char* kTimeLine = "Time                 :  %lf\n";
constexpr const char* kMeanLine = "Mean                 :  %e\n";
constexpr const char* kVarianceLine = "Variance             :  %e\n";
constexpr const char* kPdfNameLine = "Plot files    (pdf)  :  %s\n";
constexpr const char* kCdfNameLine = "              (cdf)  :  %s\n";
constexpr const char* kTimeFormat = "%3.3lf";

// Sized for any time, however large.
std::string timeText(double time) {
  const int length = std::snprintf(nullptr, 0, kTimeFormat, time);
  std::string text(length > 0 ? length : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, kTimeFormat, time);
  return text;
}

}  // namespace

void distributionPoints(int k, const ValueProbability* distinct, bool complementary,
                        VariableResult& result) {
  if (complementary) {
    complementaryPoints(k, distinct, result.cumulativeX, result.cumulativeY);
  } else {
    cumulativePoints(k, distinct, result.cumulativeX, result.cumulativeY);
  }
  probabilityPoints(k, distinct, result.probabilityX, result.probabilityY);
  // A vector that holds values that are not finite (a divergent run) has no
  // distribution; the zero run's probability, the complement of the others',
  // would still come out finite. Every point then says so instead. A
  // value's sum is not finite when one of its probabilities is not, and 0
  // times a sum is NaN exactly when the sum is not finite.
  double poison = 0.0;
  for (int i = 0; i < k; ++i) poison += distinct[i].probability * 0.0;
  if (poison == 0.0) return;
  for (std::vector<double>* ys : {&result.cumulativeY, &result.probabilityY}) {
    for (double& y : *ys) y = std::numeric_limits<double>::quiet_NaN();
  }
}

std::string plotStem(const RunNames& names, const char* pvName, double startTime,
                     double stopTime) {
  std::string stem = names.experiment + "." + names.solver + "." + pvName + ".";
  if (names.solver == "trs" || names.solver == "ats") {
    stem += timeText(startTime) + ".";
  } else if (names.solver == "ars") {
    stem += timeText(startTime) + "." + timeText(stopTime) + ".";
  }
  return stem;
}

VariableReport::VariableReport(const RunNames& names, FILE* resultsFile, FILE* csvFile,
                               double startTime, double stopTime, int expIndex)
    : names_(names),
      results_(resultsFile),
      csv_(csvFile),
      start_(startTime),
      stop_(stopTime),
      expIndex_(expIndex) {}

void VariableReport::head(const char* pvName) const {
  std::fputs(kSeparatorHalf, results_);
  std::fputs(kSeparatorEnd, results_);
  std::fprintf(results_, kPVNameLine, pvName);
  if (start_ >= kTimeEpsilon) std::fprintf(results_, kTimeLine, start_);
}

void VariableReport::numbers(const char* pvName, double mean, double variance) const {
  std::fprintf(results_, kMeanLine, mean);
  std::fprintf(results_, kVarianceLine, variance);
  const std::string stem = plotStem(names_, pvName, start_, stop_);
  std::fprintf(results_, kPdfNameLine, (stem + kPdfSuffix).c_str());
  std::fprintf(results_, kCdfNameLine, (stem + kCdfSuffix).c_str());
}

void VariableReport::files(int pv, const char* pvName, bool complementary,
                           const VariableResult& r) const {
  // The printed names carry no directory; the files are written under it.
  const std::string path = names_.solver_directory + plotStem(names_, pvName, start_, stop_);
  writeCumulativePlot(names_, pvName, (path + kCdfSuffix).c_str(), complementary, start_, r.mean,
                      r.variance, static_cast<int>(r.cumulativeX.size()), r.cumulativeX.data(),
                      r.cumulativeY.data(), results_);
  writeProbabilityPlot(names_, pv, pvName, (path + kPdfSuffix).c_str(), start_, stop_, r.mean,
                       r.variance, expIndex_, static_cast<int>(r.probabilityX.size()),
                       r.probabilityX.data(), r.probabilityY.data(), results_, csv_);
}

VariableSummary exportSummary(const char* pvName, const VariableResult& result) {
  VariableSummary summary{pvName, result.mean, result.variance, {}};
  summary.points.reserve(result.probabilityX.size());
  for (std::size_t k = 0; k < result.probabilityX.size(); ++k) {
    summary.points.emplace_back(result.probabilityX[k], result.probabilityY[k]);
  }
  return summary;
}
