/*
 * Drives one iterative steady-state solve from options to evaluation. The constructor reads -a,
 * -w, -m, -c and -i, and initialize checks the initial state for -i and opens the occupancy file.
 * solve then runs the method's setup, the solvability check, and either the plain iteration or the
 * long-run split, followed by the report, the database record, the vector files, the
 * performance-variable evaluation and the export. prepare_iteration leaves an inverted diagonal
 * and a uniform vector for the derived class's sweeps. cleanup releases the diagonal and the
 * method's storage, while solution_vector stays for the getters until destruction.
 */
#include "solver/ISSSolver.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

#include "report/OpenFailure.h"
#include "report/ReportHelpers.h"
#include "report/RunProgress.h"
#include "report/SolverDBInfo.h"
#include "report/StagedOutput.h"
#include "base/RunEnd.h"
#include "report/VectorFile.h"
#include "solver/EvaluationHandOver.h"
#include "solver/IterationOptions.h"
#include "solver/ReducibleChainMessage.h"
#include "solver/RunEndMessages.h"
#include "solver/SolveReport.h"

namespace {

// A state whose diagonal entry has a magnitude below this counts as absorbing, both in
// prepare_iteration and when the refusal lists the states.
constexpr double kAbsorbingThreshold = 1e-11;

constexpr const char* kMethodUsage =
    "[-a <# of decimal precision>] [-w <omega>] [-m <max # of iterations> [-c]\n";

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
  long_run = options.long_run;
  title = strDup(long_title);
}

// Static, so that readIterationOptions can call it without an object.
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
  // Before any output is opened: a refused run leaves the previous files.
  if (long_run && state_level != nullptr &&
      !initialStateInRange(state_level->getInitialState(), state_level->getNumberOfStates())) {
    // The model file named in the message is ssg_path and experiment_name joined with ".arm".
    const std::string arm = std::string(orEmpty(ssg_path)) + orEmpty(experiment_name) + ".arm";
    throw RunEnd(stderr,
                 initialStateRefusal("tarvex-iss", state_level->getInitialState(),
                                     state_level->getNumberOfStates(), arm),
                 1);
  }
  BaseStateLevelSolver::initialize();
  num_states = state_level->getNumberOfStates();
  num_nonzero = 0;
  // An accuracy finer than machine_epsilon is raised to it.
  if (machine_epsilon > accuracy) accuracy = machine_epsilon;
  // Kept for the RelaxationStep that perform_measured_sweep builds from weight and this value
  // before each sweep.
  one_minus_weight = 1 - weight;
  DisplayBanners();
  if (state_prob_enabled) {
    state_prob_file = openStagedOutput(state_prob_filename);
    if (state_prob_file == nullptr) {
      fatal_open_error(stdout, "can't open state occupancy file", state_prob_filename, errno);
    }
  } else {
    state_prob_file = nullptr;
  }
}

void ISSSolver::DisplayBanners() { writeBanners(*this, title, accuracy, weight, maxiter); }

IterationOutcome ISSSolver::solve() {
  divergence_norm = 0;
  runProgress().enter(RunPhase::Checking);
  // initialize_ds comes first because a refusal calls cleanup, which calls terminate_ds.
  initialize_ds();
  // clock() measures processor time, so user_time covers the check and the sweeps; system_time is
  // reported as 0.
  const clock_t start = clock();
  bool long_run_needed = false;
  if (const std::optional<IterationOutcome> refusal = refuseUnsolvableChain(long_run_needed)) {
    return *refusal;
  }
  runProgress().enter(RunPhase::Iterating);
  // long_run_needed is set only with -i, for a chain that is absorbing or has several closed
  // classes.
  if (long_run_needed) {
    solveLongRun();
  } else {
    iterate();
  }
  user_time = static_cast<double>(clock() - start) / CLOCKS_PER_SEC;
  system_time = 0;
  runProgress().clear();
  output();
  if (long_run_summary) writeLongRunReport(output_file, *long_run_summary);
  const IterationOutcome result = outcome();
  const RunEndFacts facts = runEndFacts();
  // A run that did not converge gets the stall hint, a converged one the accuracy warning.
  fputs((result != IterationOutcome::Converged ? stallHint(facts) : accuracyWarning(facts)).c_str(),
        stderr);
  updatedb();
  if (state_prob_enabled) print_states();
  if (vector_file != nullptr) print_vector();
  writeEvaluationHeading(output_file);
  // The results appearing on the terminal show the progress themselves.
  runProgress().enter(RunPhase::Evaluating, isatty(fileno(output_file)) == 0);
  // perfcdb fills variables only when an export file is open, and it is moved into the export
  // after the evaluation.
  std::vector<VariableSummary> variables;
  perfcdb(state_level, this, solution_vector, output_file, csv_file, 0, -1, -1.0, -1.0, 0,
          complementary_cdf, STEADY_STATE_REWARD, db_entity, db_exp_index,
          export_file != nullptr ? &variables : nullptr);
  if (export_file != nullptr) {
    writeExport(exportOutcomeName(result), residual(), std::move(variables));
  }
  // solution_vector is not released here, so getSolutionVectorElement still works after solve.
  cleanup();
  return result;
}

// For callers that only need the refusal: the long-run flag is discarded.
std::optional<IterationOutcome> ISSSolver::refuseUnsolvableChain() {
  bool long_run_needed = false;
  return refuseUnsolvableChain(long_run_needed);
}

std::optional<IterationOutcome> ISSSolver::refuseUnsolvableChain(bool& long_run_needed) {
  // false when some state's diagonal is below kAbsorbingThreshold; the diagonal is then left
  // uninverted, which the scan below relies on.
  const bool absorbing = !prepare_iteration();
  // A chain with one closed class has the same limit from every start: -i
  // changes nothing there.
  if (long_run && absorbing) {
    long_run_needed = true;
    return std::nullopt;
  }
  runProgress().enter(RunPhase::Checking);
  IterationOutcome refusal = IterationOutcome::AbsorbingState;
  std::string message = kAbsorbingStateMessage;
  const char* export_name = "absorbing-state";
  std::string states_note;  // which states, on standard error
  // Counts every absorbing state but keeps only the first kNamedAbsorbingStates indices for the
  // note.
  if (absorbing) {
    std::vector<int> first;
    long long count = 0;
    for (int i = 0; i < num_states; ++i) {
      if (!(std::fabs(diagonal[i]) < kAbsorbingThreshold)) continue;
      ++count;
      if (first.size() < kNamedAbsorbingStates) first.push_back(i);
    }
    states_note = absorbingStatesNote(first, count);
  } else {
    const std::vector<ClosedClass> closed = reducible_classes();
    // With at most one closed class nothing is refused and long_run_needed stays false.
    if (closed.size() <= 1) return std::nullopt;
    if (long_run) {
      long_run_needed = true;
      return std::nullopt;
    }
    std::vector<int> sizes;
    for (const ClosedClass& c : closed) sizes.push_back(c.size);
    refusal = IterationOutcome::ReducibleChain;
    message = reducibleChainMessage(sizes);
    states_note = closedClassesNote(closed);
    export_name = "reducible";
  }
  runProgress().clear();
  writeRefusal(output_file, message);
  std::fputs(states_note.c_str(), stderr);
  std::fputs(longRunHint("tarvex-iss").c_str(), stderr);
  std::fflush(stderr);
  // The method's storage is given back before the export, which records a residual of 0 and no
  // variables.
  cleanup();
  writeExport(export_name, 0, {});
  return refusal;
}

// Balances inflow against outflow per state over all edges, skipping self-loops. Example: a rate
// of 2 from state 0 to 1 and 1 from 1 to 0, with pi = (1/3, 2/3), give inflow[0] = 2/3 and pi0
// times outflow[0] = 2/3, so the residual is 0.
double ISSSolver::residual() {
  const int n = num_states;
  std::vector<double> inflow(static_cast<std::size_t>(n), 0.0);
  std::vector<double> outflow(static_cast<std::size_t>(n), 0.0);
  BaseStateLevel::EdgeBaseContainer* container = nullptr;
  BaseStateLevel::EdgeBaseIterator* iterator = nullptr;
  // The container and iterator are allocated by the level and handed back to it after the pass.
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

// Does nothing without an export file; otherwise gathers the run's settings, counts, measures and
// CPU time into one record.
void ISSSolver::writeExport(const char* outcome_name, double residual_norm,
                            std::vector<VariableSummary> variables) {
  if (export_file == nullptr) return;
  RunExport run;
  run.weight = weight;
  run.accuracy = accuracy;
  run.max_iterations = maxiter;
  run.states = num_states;
  run.nonzero = num_nonzero;
  run.iterations = iterations;
  run.outcome = outcome_name;
  run.max_difference = max_diff;
  run.residual = residual_norm;
  run.error_estimate = estimate.error;
  run.convergence_factor = estimate.convergence_factor;
  run.cpu_seconds = user_time + system_time;
  run.variables = std::move(variables);
  writeRunExport(run);
}

RunEndFacts ISSSolver::runEndFacts() const {
  RunEndFacts facts;
  facts.program = "tarvex-iss";
  facts.method = orEmpty(solver_name);
  facts.weight = weight;
  facts.accuracy = accuracy;
  facts.states = num_states;
  facts.iterations = iterations;
  facts.outcome = outcome();
  facts.recent_changes = lastChanges(history);
  facts.estimate = estimate;
  return facts;
}

bool ISSSolver::prepare_iteration() {
  // Each pointer is nulled before the new allocation, so if the allocation throws, the destructor
  // does not delete the freed array again.
  delete[] solution_vector;
  solution_vector = nullptr;
  solution_vector = new double[num_states];
  delete[] diagonal;
  diagonal = nullptr;
  // The () zeroes every entry before compute_diagonal fills it.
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

// Both output and updatedb build from this, so the report and the database record agree.
SolveSummary ISSSolver::summary() const {
  SolveSummary summary;
  summary.user_time = user_time;
  summary.system_time = system_time;
  summary.states = num_states;
  summary.nonzero = num_nonzero;
  summary.iterations = iterations;
  summary.outcome = outcome();
  summary.last_measure = max_diff;
  return summary;
}

void ISSSolver::output() {
  const SolveSummary solved = summary();
  did_converge = solved.outcome == IterationOutcome::Converged;
  writeSolveReport(output_file, solved);
}

void ISSSolver::updatedb() { recordSolve(db_info, summary()); }

void ISSSolver::print_states() {
  writeOccupancyHeader(state_prob_file, num_states);
  writeOccupancyLines(state_prob_file, 0, solution_vector, num_states);
}

void ISSSolver::print_vector() {
  writeVectorLines(vector_file, 0, solution_vector, num_states);
}

// diagonal is nulled so that a later prepare_iteration or the destructor does not free it twice.
void ISSSolver::cleanup() {
  terminate_ds();
  delete[] diagonal;
  diagonal = nullptr;
}

double ISSSolver::getSolutionVectorElement(int i) { return solution_vector[i]; }

// The caller owns the new array of num_states copies and must release it with delete[].
void ISSSolver::getSolutionVectorAsArray(double*& out) {
  out = new double[num_states];
  for (int i = 0; i < num_states; ++i) out[i] = solution_vector[i];
}
