/*
 * Sets up and reports the distributed steady-state solver. The constructor reads the shared
 * iteration options and picks the method from -M or -j. initialize refuses a missing required
 * option, then opens and checks the outputs on rank 0. The report functions turn a MethodResult or
 * long-run summary into an outcome, the written report, the database record, the export record and
 * the end-of-run notes. Krylov methods are judged by PETSc's verdict and the true residual, and
 * the sweeping methods by the sequential driver's decision on the last sweep. An unknown -M name
 * still constructs a gs solver until refuseUnknownMethod ends the run.
 */
#include "mpi/MpiSteadyStateSolver.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "mpi/PetscFileOptions.h"
#include "mpi/RunEndOnAllRanks.h"
#include "report/OpenFailure.h"
#include "report/ReportHelpers.h"
#include "report/StagedOutput.h"
#include "runctl/CommandLineCheck.h"
#include "base/OptionScan.h"
#include "solver/ConvergenceDecision.h"
#include "solver/IterationOptions.h"
#include "solver/SolveReport.h"

#include <petscsys.h>

namespace {

// -j, and -M with the method's name; the iterative driver's letters are
// read as tarvex-iss reads them.
constexpr const char* kMethodOptions = "jM:";
constexpr const char* kProgram = "tarvex-iss-mpi";
constexpr const char* kMethodUsage =
    "[-a <# of decimal precision>] [-w <omega>] [-m <max # of iterations> [-c]\n"
    "[-M jacobi|gs|gmres|bicgstab] [-j] [-- <PETSc options>]\n";

// -M names the method; -j alone means jacobi; gs is the default.
bool methodFromText(const std::string& text, Method& method) {
  if (text == "jacobi") {
    method = Method::Jacobi;
  } else if (text == "gs") {
    method = Method::GaussSeidel;
  } else if (text == "gmres") {
    method = Method::Gmres;
  } else if (text == "bicgstab") {
    method = Method::Bicgstab;
  } else {
    return false;
  }
  return true;
}

const char* methodTitle(Method method) {
  switch (method) {
    case Method::Jacobi:
      return "ITERATIVE JACOBI STEADY STATE SOLVER";
    case Method::GaussSeidel:
      return "ITERATIVE SOR STEADY STATE SOLVER";
    case Method::Gmres:
      return "KRYLOV GMRES STEADY STATE SOLVER";
    case Method::Bicgstab:
      return "KRYLOV BICGSTAB STEADY STATE SOLVER";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

}  // namespace

// gs is reported as "sor", the same name the base class is given at construction.
const char* methodSolverName(Method method) {
  switch (method) {
    case Method::Jacobi:
      return "jacobi";
    case Method::GaussSeidel:
      return "sor";
    case Method::Gmres:
      return "gmres";
    case Method::Bicgstab:
      return "bicgstab";
  }
  return "";
}

MpiSteadyStateSolver::MpiSteadyStateSolver(BaseStateLevel* level, int argc, char** argv)
    : BaseStateLevelSolver(level, "sor", argc, argv) {
  // The command-line check has refused every value this could refuse.
  const IterationOptions options = readIterationOptions(argc, argv, kProgram, fullUsageText());
  accuracy = options.accuracy;
  weight = options.weight;
  maxiter = options.maxiter;
  complementary_cdf = options.complementary_cdf;
  long_run = options.long_run;
  bool jacobi_flag = false;
  // Only j and M are acted on; the iterative options' letters reach the default branch. A later -M
  // overwrites an earlier one.
  scanOptions(argc, argv, kMethodOptions, [&](int letter, const char* value) {
    switch (letter) {
      case 'j':
        jacobi_flag = true;
        break;
      case 'M':
        method_text = value;
        break;
      default:
        break;  // another component's letter
    }
    return true;
  });
  // -M takes precedence over -j: "-j -M gmres" gives gmres, "-j" alone gives jacobi, and neither
  // gives gs.
  if (method_text.empty() && jacobi_flag) method_text = "jacobi";
  if (method_text.empty()) method_text = "gs";
  // Preset to gs because methodFromText leaves `method` untouched for an unknown name.
  method = Method::GaussSeidel;
  const bool known = methodFromText(method_text, method);
  // The base class's name is replaced by the chosen method's; an unknown name keeps "sor".
  delete[] solver_name;
  solver_name = strDup(known ? methodSolverName(method) : "sor");
  // Owned by this object and released in the destructor.
  title = strDup(methodTitle(method));
}

MpiSteadyStateSolver::~MpiSteadyStateSolver() { delete[] title; }

std::string MpiSteadyStateSolver::fullUsageText() {
  return std::string(commonUsageText()) + kMethodUsage;
}

void MpiSteadyStateSolver::ShowCmdLineOptions() { std::fputs(fullUsageText().c_str(), stderr); }

bool MpiSteadyStateSolver::requiredOptionsGiven() const {
  return project_name != nullptr && study_name != nullptr && experiment_name != nullptr &&
         ssg_path != nullptr && solver_path != nullptr;
}

void MpiSteadyStateSolver::initialize() {
  // Every rank sees the same command line, so all of them come to the same
  // decision here without talking.
  if (!requiredOptionsGiven()) endJob(1, [this] { ShowCmdLineOptions(); });
  // The comment file name is taken relative to the solver directory, which the check has given its
  // trailing slash.
  if (!comment_filename.empty()) comment_filename.insert(0, solver_path);
  // The accuracy is never finer than the machine epsilon: with -a 20 the requested 1e-20 is raised
  // to machine_epsilon.
  if (machine_epsilon > accuracy) accuracy = machine_epsilon;
  // The sequential solver's steps, on rank 0: no output may replace an input
  // or another output; CSV, occupancy and plot files are staged and renamed
  // only at the normal end.
  runOnRankZero(PETSC_COMM_WORLD, [this] {
    const bool csv_wanted = csvWanted();
    refuseClashingOutputs(csv_wanted, petscOptionFiles());
    openOutputs(csv_wanted);
    initializeDatabaseData();
    DisplayBanners();
    if (state_prob_enabled) {
      state_prob_file = openStagedOutput(state_prob_filename);
      if (state_prob_file == nullptr) {
      // Only a staged occupancy file that cannot be opened stops the run here, with the errno of
      // the failed open.
      fatal_open_error(stdout, "can't open state occupancy file", state_prob_filename, errno);
    }
    }
  });
}

void MpiSteadyStateSolver::refuseUnknownMethod() {
  Method parsed;
  // Every rank holds the same method_text, so every rank reaches endJob together.
  if (!methodFromText(method_text, parsed)) {
    endJob(1, [this] {
      std::fprintf(stderr, "Unknown method \"%s\" for -M: use jacobi, gs, gmres or bicgstab.\n",
                   method_text.c_str());
      ShowCmdLineOptions();
      std::fputs(CommandLineCheck::helpHint("tarvex-iss-mpi").c_str(), stderr);
    });
  }
}

void MpiSteadyStateSolver::finish(bool complete) {
  // `complete` tells closeOutputs whether the run ended normally, which decides whether the staged
  // files are renamed into place.
  runOnRankZero(PETSC_COMM_WORLD, [this, complete] { closeOutputs(complete); });
}

void MpiSteadyStateSolver::DisplayBanners() {
  writeBanners(*this, title, accuracy, weight, maxiter);
}

bool isKrylov(Method method) { return method == Method::Gmres || method == Method::Bicgstab; }

IterationOutcome methodOutcome(const MethodResult& result, Method method, double accuracy) {
  if (isKrylov(method)) {
    // A non-finite vector outweighs everything, then the iteration limit, then convergence.
    // Anything else is Divergent, such as a breakdown or a PETSc convergence whose true residual
    // disagreed (runKrylov then clears `converged`).
    return result.non_finite      ? IterationOutcome::Divergent
           : result.reached_limit ? IterationOutcome::IterationLimit
           : result.converged     ? IterationOutcome::Converged
                                  : IterationOutcome::Divergent;
  }
  // The sequential decision: converged only when the last sweep changed no
  // component by more than the accuracy, whatever ended the loop (a limit
  // of 0 or below still stops after one sweep).
  return decideOutcome(SweepRecord{result.iterations, result.max_diff, result.divergence_norm,
                                   result.non_finite},
                       accuracy);
}

// The Krylov methods have no sweep change, only the relative residual; the sweeping methods have
// no residual, only the largest change.
double methodMeasure(const MethodResult& result, Method method) {
  return isKrylov(method) ? result.residual : result.max_diff;
}

void MpiSteadyStateSolver::report(const MethodResult& result, int states, long long nonzero) {
  SolveSummary summary;
  summary.user_time = user_time;
  summary.system_time = system_time;
  summary.states = states;
  summary.nonzero = nonzero;
  summary.iterations = result.iterations;
  // The same decision as methodOutcome, kept on the object below.
  if (krylov()) {
    summary.outcome = result.non_finite      ? IterationOutcome::Divergent
                      : result.reached_limit ? IterationOutcome::IterationLimit
                      : result.converged     ? IterationOutcome::Converged
                                             : IterationOutcome::Divergent;
    // Marks last_measure as a relative residual rather than a largest change.
    summary.residual = true;
    summary.last_measure = result.residual;
  } else {
    // The sequential decision: converged only when the last sweep changed no
    // component by more than the accuracy, whatever ended the loop (a limit
    // of 0 or below still stops after one sweep).
    summary.outcome = decideOutcome(SweepRecord{result.iterations, result.max_diff,
                                                result.divergence_norm, result.non_finite},
                                    accuracy);
    summary.last_measure = result.max_diff;
  }
  // writeExport and writeRunEndNotes read these members, so report or reportLongRun must run
  // before either of them.
  outcome = summary.outcome;
  did_converge = summary.outcome == IterationOutcome::Converged;
  writeSolveReport(output_file, summary);
  recordSolve(db_info, summary);
}

void MpiSteadyStateSolver::reportLongRun(const LongRunSummary& long_run_summary, int states,
                                         long long nonzero) {
  // The parts' results are folded into one outcome, iteration count and last measure, which fill
  // the usual solve report; the per-part report follows it in the same file.
  const PartOutcome all = combinedOutcome(long_run_summary);
  SolveSummary summary;
  summary.user_time = user_time;
  summary.system_time = system_time;
  summary.states = states;
  summary.nonzero = nonzero;
  summary.iterations = all.iterations;
  summary.outcome = all.outcome;
  // Here the method decides whether the measure is a residual, as in methodMeasure.
  summary.residual = isKrylov(method);
  summary.last_measure = all.last_measure;
  outcome = summary.outcome;
  did_converge = summary.outcome == IterationOutcome::Converged;
  writeSolveReport(output_file, summary);
  recordSolve(db_info, summary);
  writeLongRunReport(output_file, long_run_summary);
}

void MpiSteadyStateSolver::writeExport(const MethodResult& result, int states, long long nonzero,
                                       double residual,
                                       std::vector<VariableSummary> variables) const {
  // Without an export file nothing is built or written.
  if (export_file == nullptr) return;
  RunExport run;
  run.program = kProgram;
  run.weight = weight;
  run.accuracy = accuracy;
  run.max_iterations = maxiter;
  run.states = states;
  run.nonzero = nonzero;
  run.iterations = result.iterations;
  // Taken from the stored outcome, so it reflects the last report call.
  run.outcome = exportOutcomeName(outcome);
  // A Krylov method makes no sweeps: it has no largest change to report.
  run.max_difference = krylov() ? std::numeric_limits<double>::quiet_NaN() : result.max_diff;
  run.residual = residual;
  run.error_estimate = result.estimate.error;
  run.convergence_factor = result.estimate.convergence_factor;
  run.cpu_seconds = user_time + system_time;
  run.variables = std::move(variables);
  writeRunExport(run);
}

void MpiSteadyStateSolver::writeRunEndNotes(const MethodResult& result, int states) const {
  RunEndFacts facts;
  facts.program = kProgram;
  facts.method = methodSolverName(method);
  facts.weight = weight;
  facts.accuracy = accuracy;
  facts.states = states;
  facts.iterations = result.iterations;
  facts.outcome = outcome;
  facts.recent_changes = result.recent_changes;
  facts.estimate = result.estimate;
  facts.krylov_reason = result.krylov_reason;
  facts.relative_residual = result.residual;
  // A run that did not converge gets a hint about why it stalled, and a converged run gets the
  // accuracy warning. The text goes to stderr and is flushed at once.
  const std::string text =
      outcome != IterationOutcome::Converged ? stallHint(facts) : accuracyWarning(facts);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}
