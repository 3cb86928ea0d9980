/*
 * Writes one PV's block of the comma-separated results, with either mean and variance or two
 * statistics named by the caller. Both writeCSVFile forms then share writeDistribution for the
 * point lines and the closing empty line.
 */
#include "pv/CsvBlocks.h"

namespace {

constexpr const char* kResultsHeader =
    "## Exp Num, PV Num, PV Name, Start Time, Stop Time, Type, Mean, Variance,NumDistPts\n";
constexpr const char* kResultsLine = "%d,%d,%s,%lf,%lf,Results,%lf,%lf,%d\n";
constexpr const char* kNamedHeader =
    "## Exp Num, PV Num, PV Name, Start Time, Stop Time, Type, %s,%s,NumDistPts\n";
constexpr const char* kNamedLine = "%d,%d,%s,%lf,%lf,%s,%lf,%lf,%d\n";
constexpr const char* kDistributionHeader = "## Dist,x, P(X=x), P(X<=x)\n";
constexpr const char* kDistributionLine = "Dist,%lf,%lf,%lf\n";

void writeDistribution(FILE* csvFile, int count, const double* xs, const double* ys) {
  std::fputs(kDistributionHeader, csvFile);
  // The third column is the running sum of ys in index order: ys of 0.2, 0.5 and 0.3 print
  // 0.200000, 0.700000 and 1.000000.
  double runningSum = 0.0;
  for (int i = 0; i < count; ++i) {
    runningSum += ys[i];
    std::fprintf(csvFile, kDistributionLine, xs[i], ys[i], runningSum);
  }
  // The empty line ends this PV's block before the next one.
  std::fputs("\n", csvFile);
}

}  // namespace

void writeCSVFile(FILE* csvFile, const RunNames*, int expIndex, int pvIndex,
                  const char* pvName, double startTime, double stopTime, double mean,
                  double variance, int count, const double* xs, const double* ys) {
  if (csvFile == nullptr) return;
  std::fputs(kResultsHeader, csvFile);
  std::fprintf(csvFile, kResultsLine, expIndex, pvIndex, pvName, startTime, stopTime, mean,
               variance, count);
  // Reads count entries from each of xs and ys, and the same count is printed in NumDistPts.
  writeDistribution(csvFile, count, xs, ys);
}

void writeCSVFile(FILE* csvFile, const RunNames*, int expIndex, int pvIndex,
                  const char* pvName, double startTime, double stopTime, const char* typeText,
                  const char* label1, double value1, const char* label2, double value2, int count,
                  const double* xs, const double* ys) {
  if (csvFile == nullptr) return;
  // The labels become the header's two statistic column names, matching value1 and value2 on the
  // next line.
  std::fprintf(csvFile, kNamedHeader, label1, label2);
  std::fprintf(csvFile, kNamedLine, expIndex, pvIndex, pvName, startTime, stopTime, typeText,
               value1, value2, count);
  writeDistribution(csvFile, count, xs, ys);
}
