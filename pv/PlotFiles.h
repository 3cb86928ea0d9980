// The plot files of a PV's distribution: the cumulative plot (plot_cdf, or
// comp_plot_cdf for P(X > x)) and the probability plot with the PV's CSV
// block (gen_pdf_db), all written through writeSplotFile.
#pragma once

#include <cstdio>

#include "pv/PlotWriter.h"
#include "pv/RunNames.h"

class BaseStateLevel;

// The cumulative plot file (the complementary title when `complementary`)
// and the probability plot file with the PV's CSV block, from points that the
// caller has built (DistributionPoints.h).
void writeCumulativePlot(const RunNames& names, const char* pvName, const char* path,
                         bool complementary, double time, double mean, double variance, int count,
                         const double* xs, const double* ys, FILE* resultsFile);
void writeProbabilityPlot(const RunNames& names, int pvIndex, const char* pvName,
                          const char* path, double startTime, double stopTime, double mean,
                          double variance, int dbExpIndex, int count, const double* xs,
                          const double* ys, FILE* resultsFile, FILE* csvFile);

// `probabilities` and `values` hold getNumberOfStates() entries, values in
// ascending order. The forms with `xs` and `ys` take scratch space of as
// many entries for the points, so that a caller can reuse it across PVs.
void plot_cdf(BaseStateLevel* level, const RunNames& names, int pvIndex,
              const char* path, const double* probabilities, const double* values, double time,
              double mean, double variance, FILE* resultsFile);
void plot_cdf(BaseStateLevel* level, const RunNames& names, int pvIndex,
              const char* path, const double* probabilities, const double* values, double time,
              double mean, double variance, FILE* resultsFile, double* xs, double* ys);

void comp_plot_cdf(BaseStateLevel* level, const RunNames& names, int pvIndex,
                   const char* path, const double* probabilities, const double* values,
                   double time, double mean, double variance, FILE* resultsFile);
void comp_plot_cdf(BaseStateLevel* level, const RunNames& names, int pvIndex,
                   const char* path, const double* probabilities, const double* values,
                   double time, double mean, double variance, FILE* resultsFile, double* xs,
                   double* ys);

// Also appends the PV's block to `csvFile` unless it is null.
void gen_pdf_db(BaseStateLevel* level, const RunNames& names, int pvIndex,
                const char* path, const double* probabilities, const double* values,
                double startTime, double stopTime, double mean, double variance, int dbExpIndex,
                FILE* resultsFile, FILE* csvFile);
void gen_pdf_db(BaseStateLevel* level, const RunNames& names, int pvIndex,
                const char* path, const double* probabilities, const double* values,
                double startTime, double stopTime, double mean, double variance, int dbExpIndex,
                FILE* resultsFile, FILE* csvFile, double* xs, double* ys);
