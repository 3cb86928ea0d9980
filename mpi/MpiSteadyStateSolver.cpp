#include "mpi/MpiSteadyStateSolver.h"

#include <cstdio>
#include <string>

#include "mpi/RunEndOnAllRanks.h"
#include "report/Banner.h"
#include "report/ReportHelpers.h"
#include "report/SolverDBInfo.h"
#include "report/StagedOutput.h"
#include "base/OptionScan.h"
#include "solver/ConvergenceDecision.h"
#include "solver/IterationOptions.h"

#include <petscsys.h>

namespace {

// -j, and -M with the method's name; the iterative driver's letters are
// read as tarvex-iss reads them.
constexpr const char* kMethodOptions = "jM:";
constexpr const char* kProgram = "tarvex-iss-mpi";
constexpr const char* kMethodUsage =
    "[-a <# of decimal precision>] [-w <omega>] [-m <max # of iterations> [-c]\n"
    "[-M jacobi|gs|gmres|bicgstab] [-j] [-- <PETSc options>]\n";

constexpr const char* kStandardOutputName = "(standard output)";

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
  return "";
}

}  // namespace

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
  bool jacobi_flag = false;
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
  if (method_text.empty() && jacobi_flag) method_text = "jacobi";
  if (method_text.empty()) method_text = "gs";
  method = Method::GaussSeidel;
  const bool known = methodFromText(method_text, method);
  delete[] solver_name;
  solver_name = strDup(known ? methodSolverName(method) : "sor");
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
  if (!comment_filename.empty()) comment_filename.insert(0, solver_path);
  if (machine_epsilon > accuracy) accuracy = machine_epsilon;
  // The sequential solver's steps, on rank 0: no output may replace an input
  // or another output; CSV, occupancy and plot files are staged and renamed
  // only at the normal end.
  runOnRankZero(PETSC_COMM_WORLD, [this] {
    const bool csv_wanted = csvWanted();
    refuseClashingOutputs(csv_wanted);
    openOutputs(csv_wanted);
    initializeDatabaseData();
    displayBanners();
    if (state_prob_enabled) {
      state_prob_file = openStagedOutput(state_prob_filename);
      if (state_prob_file == nullptr) fatal_error(stdout, "can't open state occupancy file");
    }
  });
}

void MpiSteadyStateSolver::refuseUnknownMethod() {
  Method parsed;
  if (!methodFromText(method_text, parsed)) {
    endJob(1, [this] {
      std::fprintf(stderr, "Unknown method \"%s\" for -M: use jacobi, gs, gmres or bicgstab.\n",
                   method_text.c_str());
      ShowCmdLineOptions();
    });
  }
}

void MpiSteadyStateSolver::finish(bool complete) {
  runOnRankZero(PETSC_COMM_WORLD, [this, complete] { closeOutputs(complete); });
}

void MpiSteadyStateSolver::displayBanners() {
  solver_banner(solver_name, title, "RESULTS", project_name, study_name, ssg_path, experiment_name,
                comment_filename.c_str(), output_file);
  std::fprintf(output_file, "\nVerbosity: %d\n", verbosity);
  std::fprintf(output_file, "Accuracy: %le\n", accuracy);
  std::fprintf(output_file, "Weight: %lf\n", weight);
  std::fprintf(output_file, "Max iterations: %ld\n", static_cast<long>(maxiter));
  std::fputs("Matrix diagonalization off.\n\n", output_file);
  std::fflush(output_file);
  if (!debug_enabled) return;
  solver_banner(solver_name, title, "DEBUG INFO", project_name, study_name, ssg_path,
                experiment_name, comment_filename.c_str(), debug_file);
  std::fprintf(debug_file, "\n machine_accuracy = %le\n", machine_epsilon);
  std::fprintf(debug_file, "output = %s\n",
               output_filename != nullptr ? output_filename : kStandardOutputName);
  std::fprintf(debug_file, "accuracy = %le\n", accuracy);
  std::fprintf(debug_file, "weight = %lf\n", weight);
  std::fprintf(debug_file, "maxiter = %ld\n", static_cast<long>(maxiter));
  std::fflush(debug_file);
}

void MpiSteadyStateSolver::report(const MethodResult& result, int states, long long nonzero) {
  std::fprintf(output_file, "Computation Time (seconds): %lf\n", user_time + system_time);
  std::fprintf(output_file, "User Time (seconds): %lf\n", user_time);
  std::fprintf(output_file, "System Time (seconds): %lf\n", system_time);
  std::fprintf(output_file, "Number of states in process: %lu\n",
               static_cast<unsigned long>(states));
  std::fprintf(output_file, "Number of non-zero elements: %lu\n",
               static_cast<unsigned long>(nonzero));
  const bool krylov = method == Method::Gmres || method == Method::Bicgstab;
  IterationOutcome outcome = IterationOutcome::Converged;
  if (krylov) {
    if (result.non_finite) {
      outcome = IterationOutcome::Divergent;
    } else if (result.reached_limit) {
      outcome = IterationOutcome::IterationLimit;
    } else if (!result.converged) {
      outcome = IterationOutcome::Divergent;
    }
  } else {
    // The sequential decision: converged only when the last sweep changed no
    // component by more than the accuracy, whatever ended the loop (a limit
    // of 0 or below still stops after one sweep).
    outcome = decideOutcome(SweepRecord{result.iterations, result.max_diff,
                                        result.divergence_norm, result.non_finite ? 1.0 : 0.0},
                            accuracy);
  }
  const char* format = "Solution converged in %ld iterations.\n";
  if (outcome == IterationOutcome::IterationLimit) {
    format = "Solution did not converge in %ld iterations.\n";
  } else if (outcome == IterationOutcome::Divergent) {
    format = "Solution is divergent in %ld iterations.\n";
  }
  did_converge = outcome == IterationOutcome::Converged;
  std::fprintf(output_file, format, static_cast<long>(result.iterations));
  if (krylov) {
    std::fprintf(output_file, "Relative residual: %le\n\n", result.residual);
  } else {
    std::fprintf(output_file, "Maximum difference: %le\n\n", result.max_diff);
  }

  initSolverDB(db_entity, db_exp_index, states, static_cast<long>(nonzero));
  SolverDBInfo_AddInt4(db_info, "iter", result.iterations);
  SolverDBInfo_AddInt4(db_info, "total_time", static_cast<long>(user_time + system_time));
  SolverDBInfo_AddInt4(db_info, "usr_sec", static_cast<long>(user_time));
  SolverDBInfo_AddInt4(db_info, "sys_sec", static_cast<long>(system_time));
  SolverDBInfo_AddBoolean(db_info, "did_converge", did_converge ? 1 : 0);
  SolverDBInfo_AddFloat8(db_info, "max_diff", krylov ? result.residual : result.max_diff);
  SolverDBInfo_Write(db_info, db_entity, db_exp_index);
}
