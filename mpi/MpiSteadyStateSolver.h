// The distributed steady-state solver's options, output files and report.
// It reads the same common options as every solver (through the solver
// base), the iteration options of the iterative driver, and -M for the
// method. Every rank scans the command line; only rank 0 opens and writes
// the output files, so the texts are those of the sequential solver.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "report/JsonExport.h"
#include "solver/BaseStateLevelSolver.h"
#include "solver/LongRunReport.h"
#include "solver/ErrorEstimate.h"
#include "solver/IterationOutcome.h"
#include "solver/RunEndHints.h"

enum class Method { Jacobi, GaussSeidel, Gmres, Bicgstab };

// How a method's run ended, with what the report says about it.
struct MethodResult {
  int iterations = 0;
  double max_diff = 0;          // jacobi, gs: largest change of a component in the last sweep
  double residual = 0;          // gmres, bicgstab: final relative residual
  double divergence_norm = 0;   // jacobi, gs: norm recorded when the change last grew
  bool non_finite = false;      // the iterate stopped being finite or could not be normalised
  bool reached_limit = false;   // gmres, bicgstab: the iteration limit ended the solve
  bool converged = false;       // gmres, bicgstab: the residual fell below the accuracy
  std::string krylov_reason;    // gmres, bicgstab: PETSc's KSPConvergedReason, by name
  std::vector<double> recent_changes;  // jacobi, gs: the last largest changes, oldest first
  ErrorEstimate estimate;       // jacobi, gs: from the largest changes of the last sweeps
};

class MpiSteadyStateSolver : public BaseStateLevelSolver {
 public:
  // `level` is rank 0's PVNameLevel, null on the other ranks.
  MpiSteadyStateSolver(BaseStateLevel* level, int argc, char** argv);
  ~MpiSteadyStateSolver() override;

  // Never called: the distributed run is driven from main, collectively;
  // a call is a programming fault and aborts.
  IterationOutcome solve() override { std::abort(); }
  void ShowCmdLineOptions() override;

  // Collective: an unknown -M value ends the run with the usage text.
  void refuseUnknownMethod();

  // Collective: a missing required option ends the run with the usage text;
  // rank 0 then refuses outputs that clash with inputs
  // or each other, opens the files as tarvex-iss does (a file that cannot be
  // opened ends the run) and writes the banners and settings lines.
  void initialize() override;

  // Collective, at the end of a run: rank 0 checks and closes every output;
  // `complete` renames the staged ones into place, otherwise they are
  // removed and the previous files stay. A failed write ends the run.
  void finish(bool complete);

  // The common usage lines, the iteration options' line and -M's.
  static std::string fullUsageText();

  // Rank 0: the report lines of the method's outcome and the results record.
  void report(const MethodResult& result, int states, long long nonzero);
  // Rank 0: the same for the parts of a long run together (-i), followed by
  // the lines on the parts.
  void reportLongRun(const LongRunSummary& summary, int states, long long nonzero);
  // Rank 0, after report: the hints or the warning on standard error.
  void writeRunEndNotes(const MethodResult& result, int states) const;

  // Rank 0, after report: the export file (-x) of the run, with the
  // residual of the normalised vector and the evaluated PVs.
  void writeExport(const MethodResult& result, int states, long long nonzero, double residual,
                   std::vector<VariableSummary> variables) const;

  bool krylov() const { return method == Method::Gmres || method == Method::Bicgstab; }

  Method method = Method::GaussSeidel;
  std::string method_text;  // the -M value as given
  double accuracy = 1e-9;
  double weight = 1.0;
  int maxiter = 300000;
  bool complementary_cdf = false;
  bool long_run = false;  // -i
  char* title = nullptr;
  bool did_converge = false;
  IterationOutcome outcome = IterationOutcome::Converged;  // set by report

 private:
  void DisplayBanners();
  bool requiredOptionsGiven() const;
};

// The short name that the results and plot-file names carry.
const char* methodSolverName(Method method);

// How a method's run ended, as its report says: for jacobi and gs the
// sequential decision, for the Krylov methods PETSc's reason.
IterationOutcome methodOutcome(const MethodResult& result, Method method, double accuracy);
// What the report's last line names: the largest change, or the residual.
double methodMeasure(const MethodResult& result, Method method);
bool isKrylov(Method method);
