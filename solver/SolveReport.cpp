/*
 * Writes the fixed-format text around a solve: run banners with the settings, progress lines,
 * refusals, the final report, the database record and the state-occupancy vector. Each writer is
 * independent, and the caller decides the order. A SolveSummary feeds both writeSolveReport and
 * recordSolve, so the outcome line and did_converge come from the same outcome.
 */
#include "solver/SolveReport.h"

#include "report/Banner.h"
#include "solver/BaseStateLevelSolver.h"

namespace {

// Shown on the debug file's "output" line when the results go to standard output.
constexpr const char* kStandardOutputName = "(standard output)";

// Only the two failing outcomes get their own wording. Converged, AbsorbingState and
// ReducibleChain leave the switch and share the converged line.
const char* outcomeFormat(IterationOutcome outcome) {
  switch (outcome) {
    case IterationOutcome::IterationLimit:
      return "Solution did not converge in %ld iterations.\n";
    case IterationOutcome::Divergent:
      return "Solution is divergent in %ld iterations.\n";
    case IterationOutcome::Converged:
    case IterationOutcome::AbsorbingState:
    case IterationOutcome::ReducibleChain:
      break;
  }
  return "Solution converged in %ld iterations.\n";
}

}  // namespace

void writeBanners(const BaseStateLevelSolver& s, const char* title, double accuracy,
                  double weight, int maxiter) {
  // The results banner always goes to output_file. The debug banner below reuses the same fields.
  solver_banner(s.solver_name, title, "RESULTS", s.project_name, s.study_name, s.ssg_path,
                s.experiment_name, s.comment_filename.c_str(), s.output_file);
  std::fprintf(s.output_file, "\nVerbosity: %d\n", s.verbosity);
  std::fprintf(s.output_file, "Accuracy: %le\n", accuracy);
  std::fprintf(s.output_file, "Weight: %lf\n", weight);
  // maxiter is widened to long to match %ld.
  std::fprintf(s.output_file, "Max iterations: %ld\n", static_cast<long>(maxiter));
  std::fputs("Matrix diagonalization off.\n\n", s.output_file);
  std::fflush(s.output_file);
  // Without debug output the function ends after the results settings.
  if (!s.debug_enabled) return;
  solver_banner(s.solver_name, title, "DEBUG INFO", s.project_name, s.study_name, s.ssg_path,
                s.experiment_name, s.comment_filename.c_str(), s.debug_file);
  std::fprintf(s.debug_file, "\n machine_accuracy = %le\n", BaseStateLevelSolver::machine_epsilon);
  // A null output_filename means the results went to standard output.
  std::fprintf(s.debug_file, "output = %s\n",
               s.output_filename != nullptr ? s.output_filename : kStandardOutputName);
  std::fprintf(s.debug_file, "accuracy = %le\n", accuracy);
  std::fprintf(s.debug_file, "weight = %lf\n", weight);
  std::fprintf(s.debug_file, "maxiter = %ld\n", static_cast<long>(maxiter));
  std::fflush(s.debug_file);
}

void writeProgressLines(FILE* results, int iterations, double max_diff) {
  std::fprintf(results, "Iteration number %d completed.\nMaximum Difference = %e\n", iterations,
               max_diff);
  std::fflush(results);
}

void writeRefusal(FILE* results, const std::string& message) {
  // The refusal is printed twice, on standard output and in the results, but only the results file
  // is flushed here.
  std::fputs(message.c_str(), stdout);
  std::fputs(message.c_str(), results);
  std::fflush(results);
}

void writeSolveReport(FILE* results, const SolveSummary& s) {
  // Computation time is the sum of user and system time.
  std::fprintf(results, "Computation Time (seconds): %lf\n", s.user_time + s.system_time);
  std::fprintf(results, "User Time (seconds): %lf\n", s.user_time);
  std::fprintf(results, "System Time (seconds): %lf\n", s.system_time);
  std::fprintf(results, "Number of states in process: %lu\n",
               static_cast<unsigned long>(s.states));
  std::fprintf(results, "Number of non-zero elements: %lu\n",
               static_cast<unsigned long>(s.nonzero));
  std::fprintf(results, outcomeFormat(s.outcome), static_cast<long>(s.iterations));
  // One value, two labels: the flag only decides whether last_measure is called a residual or a
  // difference.
  std::fprintf(results, s.residual ? "Relative residual: %le\n\n" : "Maximum difference: %le\n\n",
               s.last_measure);
}

void recordSolve(SolverDBInfo* info, const SolveSummary& s) {
  // The state and nonzero counts are narrowed to long for the database call.
  initSolverDB(db_entity, db_exp_index, static_cast<long>(s.states), static_cast<long>(s.nonzero));
  SolverDBInfo_AddInt4(info, "iter", s.iterations);
  // The times are stored as whole seconds by truncation, so 2.9 s becomes 2.
  SolverDBInfo_AddInt4(info, "total_time", static_cast<long>(s.user_time + s.system_time));
  SolverDBInfo_AddInt4(info, "usr_sec", static_cast<long>(s.user_time));
  SolverDBInfo_AddInt4(info, "sys_sec", static_cast<long>(s.system_time));
  // did_converge is 1 only for Converged, and every other outcome records 0.
  SolverDBInfo_AddBoolean(info, "did_converge", s.outcome == IterationOutcome::Converged ? 1 : 0);
  SolverDBInfo_AddFloat8(info, "max_diff", s.last_measure);
  SolverDBInfo_Write(info, db_entity, db_exp_index);
}

void writeEvaluationHeading(FILE* results) {
  std::fputs("Computing the performance variables\n", results);
  std::fflush(results);
}

void writeOccupancyHeader(FILE* file, int states) {
  std::fputs("## State Occupancy Probability Vector\n", file);
  std::fputs("Output is in (state number, state probability) pairs\n", file);
  std::fprintf(file, "Number of States: %d\n", states);
  std::fflush(file);
}

void writeOccupancyLines(FILE* file, long long first, const double* probabilities,
                         long long count) {
  for (long long i = 0; i < count; ++i) {
    // Lines are numbered from `first`, so first 1 and count 3 give states 1, 2, 3. The number is
    // narrowed to int, and %f prints six decimals.
    std::fprintf(file, "%d, %f\n", static_cast<int>(first + i), probabilities[i]);
  }
}
