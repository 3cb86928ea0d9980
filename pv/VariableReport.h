// One performance variable's part of the results, the same for both
// solvers: its lines in the results file, its two plot files and its CSV
// block.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "pv/DistinctValues.h"
#include "pv/RunNames.h"
#include "report/JsonExport.h"

// What of one PV goes into its files.
struct VariableResult {
  double mean = 0;
  double variance = 0;
  std::vector<double> cumulativeX, cumulativeY;    // P(X <= x), or P(X > x)
  std::vector<double> probabilityX, probabilityY;  // P(X = x)
};

// The points of both plots from a PV's k distinct values in ascending
// order, each with its probability (DistinctValues), appended to `result`:
// one point per value, every plot sum taken over the values in that order.
void distributionPoints(int k, const ValueProbability* distinct, bool complementary,
                        VariableResult& result);

// What the export file says of one PV: its name, mean, variance and the
// points of its CSV block.
VariableSummary exportSummary(const char* pvName, const VariableResult& result);

// The plot-file names without their last part ("pdf.splot", "cdf.splot"):
// experiment, solver and PV name, each followed by a dot; the time-bound
// solvers "trs" and "ats" add the start time, "ars" the start and the stop
// time ("%3.3lf").
std::string plotStem(const RunNames& names, const char* pvName, double startTime,
                     double stopTime);

// The probability and the cumulative plot file's name.
inline const char* const kPdfSuffix = "pdf.splot";
inline const char* const kCdfSuffix = "cdf.splot";

// Writes the parts of each PV in the order of the results: head, numbers,
// files. A plot file that cannot be created ends the run (fatal_error on the
// results file), after the PV's lines are written.
class VariableReport {
 public:
  VariableReport(const RunNames& names, FILE* resultsFile, FILE* csvFile, double startTime,
                 double stopTime, int expIndex);

  // The separator and the PV's name, and the time when it is one (1e-11 or more).
  void head(const char* pvName) const;
  // Mean, variance and the names of the two plot files.
  void numbers(const char* pvName, double mean, double variance) const;
  // The cumulative plot file, then the probability plot file and the CSV block.
  void files(int pv, const char* pvName, bool complementary, const VariableResult& result) const;

 private:
  const RunNames& names_;
  FILE* results_;
  FILE* csv_;
  double start_;
  double stop_;
  int expIndex_;
};
