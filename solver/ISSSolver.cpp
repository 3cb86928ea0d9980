#include "solver/ISSSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>
#include <utility>

#include "pv/PerfCDB.h"
#include "report/Banner.h"
#include "report/ReportHelpers.h"
#include "report/SolverDBInfo.h"
#include "report/RunProgress.h"
#include "report/StagedOutput.h"
#include "base/OptionScan.h"
#include "solver/IterationOptions.h"
#include "solver/PortPow.h"
#include "solver/ReducibleChainMessage.h"

namespace {

constexpr double kAbsorbingThreshold = 1e-11;

constexpr const char* kAbsorbingMessage =
    "ERROR: Iterative steady state solver does not support Markov chains with absorbing "
    "states.\n";
constexpr const char* kNotConvergedFormat = "Solution did not converge in %ld iterations.\n";
constexpr const char* kDivergentFormat = "Solution is divergent in %ld iterations.\n";
constexpr const char* kConvergedFormat = "Solution converged in %ld iterations.\n";
constexpr const char* kMethodUsage =
    "[-a <# of decimal precision>] [-w <omega>] [-m <max # of iterations> [-c]\n";
// Shown on the debug file's "output" line when the results go to standard output.
constexpr const char* kStandardOutputName = "(standard output)";

}  // namespace

ISSSolver::ISSSolver(BaseStateLevel* level, int argc, char** argv, const char* name,
                     const char* long_title)
    : BaseStateLevelSolver(level, name, argc, argv) {
  method_usage = kMethodUsage;
  // Read first: a refused value throws, and this class's destructor would
  // not run to release anything allocated before.
  const IterationOptions options = readIterationOptions(argc, argv);
  accuracy = options.accuracy;
  weight = options.weight;
  maxiter = options.maxiter;
  complementary_cdf = options.complementary_cdf;
  title = strDup(long_title);
}

std::string ISSSolver::fullUsageText() {
  return std::string(commonUsageText()) + kMethodUsage;
}

ISSSolver::~ISSSolver() {
  delete[] solution_vector;
  delete[] diagonal;
  delete[] title;
}

void ISSSolver::ShowCmdLineOptions() { fputs(usageText().c_str(), stderr); }

void ISSSolver::initialize() {
  BaseStateLevelSolver::initialize();
  num_states = state_level->getNumberOfStates();
  num_nonzero = 0;
  if (machine_epsilon > accuracy) accuracy = machine_epsilon;
  one_minus_weight = 1 - weight;
  DisplayBanners();
  if (state_prob_enabled) {
    state_prob_file = openStagedOutput(state_prob_filename);
    if (state_prob_file == nullptr) fatal_error(stdout, "can't open state occupancy file");
  } else {
    state_prob_file = nullptr;
  }
}

void ISSSolver::DisplayBanners() {
  solver_banner(solver_name, title, "RESULTS", project_name, study_name, ssg_path, experiment_name,
                comment_filename.c_str(), output_file);
  fprintf(output_file, "\nVerbosity: %d\n", verbosity);
  fprintf(output_file, "Accuracy: %le\n", accuracy);
  fprintf(output_file, "Weight: %lf\n", weight);
  fprintf(output_file, "Max iterations: %ld\n", static_cast<long>(maxiter));
  fputs("Matrix diagonalization off.\n\n", output_file);
  fflush(output_file);
  if (!debug_enabled) return;
  solver_banner(solver_name, title, "DEBUG INFO", project_name, study_name, ssg_path,
                experiment_name, comment_filename.c_str(), debug_file);
  fprintf(debug_file, "\n machine_accuracy = %le\n", machine_epsilon);
  fprintf(debug_file, "output = %s\n",
          output_filename != nullptr ? output_filename : kStandardOutputName);
  fprintf(debug_file, "accuracy = %le\n", accuracy);
  fprintf(debug_file, "weight = %lf\n", weight);
  fprintf(debug_file, "maxiter = %ld\n", static_cast<long>(maxiter));
  fflush(debug_file);
}

IterationOutcome ISSSolver::solve() {
  divergence_norm = 0;
  runProgress().enter(RunPhase::Checking);
  initialize_ds();
  const clock_t start = clock();
  const bool has_absorbing_state = !prepare_iteration();
  runProgress().enter(RunPhase::Checking);
  if (has_absorbing_state) {
    runProgress().clear();
    fputs(kAbsorbingMessage, stdout);
    fputs(kAbsorbingMessage, output_file);
    fflush(output_file);
    cleanup();
    writeExport("absorbing-state", 0, {});
    return IterationOutcome::AbsorbingState;
  }
  const std::vector<int> closed = reducible_class_sizes();
  if (closed.size() > 1) {
    const std::string message = reducibleChainMessage(closed);
    runProgress().clear();
    fputs(message.c_str(), stdout);
    fputs(message.c_str(), output_file);
    fflush(output_file);
    cleanup();
    writeExport("reducible", 0, {});
    return IterationOutcome::ReducibleChain;
  }
  runProgress().enter(RunPhase::Iterating);
  iterate();
  user_time = static_cast<double>(clock() - start) / CLOCKS_PER_SEC;
  system_time = 0;
  runProgress().clear();
  output();
  const IterationOutcome result = outcome();
  if (result != IterationOutcome::Converged) fputs(nonConvergenceHint().c_str(), stderr);
  updatedb();
  if (state_prob_enabled) print_states();
  fputs("Computing the performance variables\n", output_file);
  fflush(output_file);
  // The results appearing on the terminal show the progress themselves.
  runProgress().enter(RunPhase::Evaluating, isatty(fileno(output_file)) == 0);
  std::vector<VariableSummary> variables;
  perfcdb(state_level, this, solution_vector, output_file, csv_file, 0, -1, -1.0, -1.0, 0,
          complementary_cdf, STEADY_STATE_REWARD, db_entity, db_exp_index,
          export_file != nullptr ? &variables : nullptr);
  if (export_file != nullptr) {
    const char* name = result == IterationOutcome::Converged       ? "converged"
                       : result == IterationOutcome::IterationLimit ? "iteration-limit"
                                                                    : "divergent";
    writeExport(name, residual(), std::move(variables));
  }
  cleanup();
  return result;
}

double ISSSolver::residual() {
  const int n = num_states;
  std::vector<double> inflow(static_cast<std::size_t>(n), 0.0);
  std::vector<double> outflow(static_cast<std::size_t>(n), 0.0);
  BaseStateLevel::EdgeBaseContainer* container = nullptr;
  BaseStateLevel::EdgeBaseIterator* iterator = nullptr;
  state_level->allocateAllEdgesContainer(container);
  state_level->allocateAllEdgesIterator(iterator);
  state_level->getAllEdges(container);
  EdgeBuffer buf{};
  container->begin(iterator, buf);
  while (!buf.end) {
    if (buf.row != buf.col) {
      inflow[buf.col] += buf.rate * solution_vector[buf.row];
      outflow[buf.row] += buf.rate;
    }
    iterator->next(buf);
  }
  state_level->deallocateAllEdgesContainer(container);
  state_level->deallocateAllEdgesIterator(iterator);
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    const double r = std::fabs(inflow[i] - solution_vector[i] * outflow[i]);
    if (!(r <= largest)) largest = r;  // a NaN stays, so that it is seen
  }
  return largest;
}

void ISSSolver::writeExport(const char* outcome_name, double residual_norm,
                            std::vector<VariableSummary> variables) {
  if (export_file == nullptr) return;
  RunExport run;
  run.project = orEmpty(project_name);
  run.study = orEmpty(study_name);
  run.experiment = orEmpty(experiment_name);
  run.state_space_directory = orEmpty(ssg_path);
  run.solver_directory = orEmpty(solver_path);
  run.method = orEmpty(solver_name);
  run.weight = weight;
  run.accuracy = accuracy;
  run.max_iterations = maxiter;
  run.states = num_states;
  run.nonzero = num_nonzero;
  run.iterations = iterations;
  run.outcome = outcome_name;
  run.max_difference = max_diff;
  run.residual = residual_norm;
  run.cpu_seconds = user_time + system_time;
  for (RunPhase phase : {RunPhase::Loading, RunPhase::Switching, RunPhase::Checking,
                         RunPhase::Iterating, RunPhase::Evaluating}) {
    run.times.push_back({RunProgress::name(phase), runProgress().seconds(phase)});
  }
  run.variables = std::move(variables);
  if (!writeJsonExport(export_file, run)) fatal_error(stdout, "can't write export file");
}

std::string ISSSolver::nonConvergenceHint() const {
  const IterationOutcome result = outcome();
  char line[256];
  std::string text;
  std::snprintf(line, sizeof line, "tarvex-iss: the iteration %s after %d iterations",
                result == IterationOutcome::Divergent ? "diverged" : "did not converge",
                iterations);
  text = line;
  const int shown = std::min<int>(recent_count, static_cast<int>(recent_diffs.size()));
  if (shown > 0) {
    text += "; last maximum differences:";
    for (int k = recent_count - shown; k < recent_count; ++k) {
      std::snprintf(line, sizeof line, " %.3e", recent_diffs[k % recent_diffs.size()]);
      text += line;
    }
  }
  std::snprintf(line, sizeof line, " (accuracy %.1e)\n", accuracy);
  text += line;
  const bool jacobi = solver_name != nullptr && std::string(solver_name) == "jacobi";
  if (jacobi) {
    text += "tarvex-iss: hint: Jacobi oscillates on periodic chains: a weight below 1 such as "
            "-w 0.5, or SOR (without -j), usually converges\n";
  } else if (weight > 1) {
    text += "tarvex-iss: hint: SOR with a weight above 1 may diverge: try weight 1 (-w 1)\n";
  }
  if (result == IterationOutcome::IterationLimit) {
    text += "tarvex-iss: hint: if the differences still fall, a higher limit (-m) lets the "
            "iteration finish\n";
  }
  return text;
}

bool ISSSolver::prepare_iteration() {
  delete[] solution_vector;
  solution_vector = nullptr;
  solution_vector = new double[num_states];
  delete[] diagonal;
  diagonal = nullptr;
  diagonal = new double[num_states]();
  compute_diagonal();
  for (int i = 0; i < num_states; ++i) {
    if (std::fabs(diagonal[i]) < kAbsorbingThreshold) return false;
  }
  // Inverted once, so that every sweep multiplies.
  for (int i = 0; i < num_states; ++i) diagonal[i] = 1.0 / diagonal[i];
  const double uniform = 1.0 / num_states;
  for (int i = 0; i < num_states; ++i) solution_vector[i] = uniform;
  return true;
}

void ISSSolver::output() {
  fprintf(output_file, "Computation Time (seconds): %lf\n", user_time + system_time);
  fprintf(output_file, "User Time (seconds): %lf\n", user_time);
  fprintf(output_file, "System Time (seconds): %lf\n", system_time);
  fprintf(output_file, "Number of states in process: %lu\n",
          static_cast<unsigned long>(num_states));
  fprintf(output_file, "Number of non-zero elements: %lu\n",
          static_cast<unsigned long>(num_nonzero));
  const IterationOutcome result = outcome();
  const char* format = kConvergedFormat;
  switch (result) {
    case IterationOutcome::IterationLimit:
      format = kNotConvergedFormat;
      break;
    case IterationOutcome::Divergent:
      format = kDivergentFormat;
      break;
    case IterationOutcome::Converged:
    case IterationOutcome::AbsorbingState:
    case IterationOutcome::ReducibleChain:
      format = kConvergedFormat;
      break;
  }
  did_converge = result == IterationOutcome::Converged;
  fprintf(output_file, format, static_cast<long>(iterations));
  fprintf(output_file, "Maximum difference: %le\n\n", max_diff);
}

void ISSSolver::updatedb() {
  initSolverDB(db_entity, db_exp_index, num_states, num_nonzero);
  SolverDBInfo_AddInt4(db_info, "iter", iterations);
  SolverDBInfo_AddInt4(db_info, "total_time", static_cast<long>(user_time + system_time));
  SolverDBInfo_AddInt4(db_info, "usr_sec", static_cast<long>(user_time));
  SolverDBInfo_AddInt4(db_info, "sys_sec", static_cast<long>(system_time));
  SolverDBInfo_AddBoolean(db_info, "did_converge", did_converge ? 1 : 0);
  SolverDBInfo_AddFloat8(db_info, "max_diff", max_diff);
  SolverDBInfo_Write(db_info, db_entity, db_exp_index);
}

void ISSSolver::print_states() {
  fputs("## State Occupancy Probability Vector\n", state_prob_file);
  fputs("Output is in (state number, state probability) pairs\n", state_prob_file);
  fprintf(state_prob_file, "Number of States: %d\n", num_states);
  fflush(state_prob_file);
  for (int i = 0; i < num_states; ++i) fprintf(state_prob_file, "%d, %f\n", i, solution_vector[i]);
}

void ISSSolver::cleanup() {
  terminate_ds();
  delete[] diagonal;
  diagonal = nullptr;
}

double ISSSolver::getSolutionVectorElement(int i) { return solution_vector[i]; }

void ISSSolver::getSolutionVectorAsArray(double*& out) {
  out = new double[num_states];
  for (int i = 0; i < num_states; ++i) out[i] = solution_vector[i];
}
