// What both solver programs write around a solve, in one copy: the banners
// with the settings lines, the progress lines, the refusal of a chain, the
// solver report, the results record and the state-occupancy file.
#pragma once

#include <cstdio>
#include <string>

#include "report/SolverDBInfo.h"
#include "solver/IterationOutcome.h"

class BaseStateLevelSolver;

// The run banner and the settings lines in the results file, and the same
// banner with the settings in the debug file when there is one.
void writeBanners(const BaseStateLevelSolver& solver, const char* title, double accuracy,
                  double weight, int maxiter);

// The two lines of a verbose iteration, flushed.
void writeProgressLines(FILE* results, int iterations, double max_diff);

// A chain the iteration cannot solve: `message` on standard output and in
// the results.
void writeRefusal(FILE* results, const std::string& message);

// How a solve went, as the report and the results record tell it.
struct SolveSummary {
  double user_time = 0;
  double system_time = 0;
  long long states = 0;
  long long nonzero = 0;
  int iterations = 0;
  IterationOutcome outcome = IterationOutcome::Converged;
  // The last line names the largest change of the last sweep, or for a
  // Krylov method the final relative residual; the record keeps it as max_diff.
  bool residual = false;
  double last_measure = 0;
};

// Times, size of the chain, the outcome with the iterations, the last measure.
void writeSolveReport(FILE* results, const SolveSummary& summary);

// The results record of the solve, written through the (empty) database side.
void recordSolve(SolverDBInfo* info, const SolveSummary& summary);

// The line before the performance variables' results, flushed.
void writeEvaluationHeading(FILE* results);

// The state-occupancy file: its header (flushed), then one line per state,
// numbered from `first`.
void writeOccupancyHeader(FILE* file, int states);
void writeOccupancyLines(FILE* file, long long first, const double* probabilities,
                         long long count);
