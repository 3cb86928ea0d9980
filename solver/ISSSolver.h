// The iterative steady-state driver: it owns the loop, the convergence and
// divergence watch, normalisation, timing and the report, and leaves what
// happens inside one sweep to the four method operations of a derived class.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/JsonExport.h"
#include "solver/BaseStateLevelSolver.h"
#include "solver/ClosedClasses.h"
#include "solver/ConvergenceDecision.h"
#include "solver/DifferenceHistory.h"
#include "solver/ErrorEstimate.h"
#include "solver/IterationOutcome.h"
#include "solver/LongRunChains.h"
#include "solver/LongRunReport.h"
#include "solver/RelaxationStep.h"
#include "solver/RunEndHints.h"
#include "solver/SolveReport.h"
#include "statespace/BaseStateLevel.h"

class ISSSolver : public BaseStateLevelSolver {
 public:
  ISSSolver(BaseStateLevel* level, int argc, char** argv, const char* name, const char* title);
  ~ISSSolver() override;

  IterationOutcome solve() override;
  void initialize() override;
  void ShowCmdLineOptions() override;

  // The method's operations. Contract for perform_iteration: one sweep that
  // computes every new component through `step`, which measures the sweep.
  virtual void compute_diagonal() = 0;
  virtual void perform_iteration() = 0;
  virtual void initialize_ds() = 0;
  virtual void terminate_ds() = 0;

  void DisplayBanners();
  void output();
  void updatedb();
  double vnorm();
  void cleanup();
  double getSolutionVectorElement(int i);
  void getSolutionVectorAsArray(double*& out);
  void print_states();
  // The -V file: every component at full precision.
  void print_vector();

  // Allocates the vectors and builds the inverted diagonal from a uniform
  // start; false (nothing inverted) when a state is absorbing.
  bool prepare_iteration();
  // Prepares the iteration; a chain with an absorbing state or with two or
  // more closed classes is refused (the message on standard output and in
  // the results, the method's storage given back) with that outcome; with
  // -i such a chain is not refused, and `long_run_needed` is set instead.
  std::optional<IterationOutcome> refuseUnsolvableChain();
  std::optional<IterationOutcome> refuseUnsolvableChain(bool& long_run_needed);
  // -i on a chain with an absorbing state or several closed classes: the
  // closed classes the initial state reaches, the probability of ending in
  // each (the ending chain of LongRunChains.h) and each one's steady state,
  // each solved by this method with the run's weight, accuracy and limit;
  // solution_vector becomes their weighted sum, 0 on transient states. The
  // report of the parts is kept for the results.
  void solveLongRun();
  // One sweep with a fresh measure; max_diff then holds its largest change.
  void perform_measured_sweep();
  // Sweeps until convergence, the iteration limit or a non-finite iterate,
  // then normalises the vector; a vector that cannot be normalised to
  // finite values counts as a non-finite iterate.
  void iterate();
  IterationOutcome outcome() const;

  // The common usage lines and the driver's own line.
  static std::string fullUsageText();
  // The sizes of the chain's closed classes when it has two or more; empty
  // when it has one. Two passes over all entries collect the predecessor
  // lists; then linear-time searches (ClosedClasses.h).
  std::vector<int> reducible_class_sizes();
  // The same classes with their smallest states, to name them.
  std::vector<ClosedClass> reducible_classes();
  // max_i |(pi Q)_i| of the current vector: one pass over all entries, with
  // q_ii taken as minus the row's off-diagonal sum, as the sweeps use it.
  double residual();
  // What the run's end looks like to the hints and the warning on standard error.
  RunEndFacts runEndFacts() const;
  // How far the normalised vector may still be from the steady state.
  const ErrorEstimate& errorEstimate() const { return estimate; }

  bool long_run = false;  // -i
  double accuracy = 1e-9;
  double weight = 1.0;
  int maxiter = 300000;
  bool complementary_cdf = false;
  char* title = nullptr;
  double* diagonal = nullptr;
  double* solution_vector = nullptr;
  std::int64_t num_nonzero = 0;  // more than 2^31 entries must count
  int iterations = 0;
  double max_diff = 0;
  bool did_converge = false;
  BaseStateLevel::EdgeBaseIterator* edge_iterator = nullptr;
  BaseStateLevel::EdgeBaseContainer* edge_container = nullptr;
  EdgeBuffer edge_buffer{};
  int num_states = 0;
  double one_minus_weight = 0;

 protected:
  // Started by the driver before each sweep, fed by the sweep, read after it.
  RelaxationStep step;

 private:
  SweepRecord record() const;
  // The largest change of the normalised vector over one more sweep, which
  // leaves the iterate and the measures as they were; absent after a
  // non-finite iterate, fewer than two sweeps, or without memory for a copy.
  std::optional<double> normalisedChangeOfOneMoreSweep();
  SolveSummary summary() const;

  // One part of the long run: this method on `sub` from the uniform vector,
  // with the whole chain's vectors and traversal set aside meanwhile;
  // `vector` receives the normalised result.
  PartOutcome solvePart(const SubChain& sub, std::vector<double>& vector);
  // The whole chain's transitions by column, through the all-entries traversal.
  RatedColumns collectRatedColumns();

  void writeExport(const char* outcome, double residual_norm,
                   std::vector<VariableSummary> variables);

  double divergence_norm = 0;
  bool non_finite = false;  // some component of the iterate was not finite
  // The largest changes of the last sweeps, and what they say about the error.
  DifferenceHistory history;
  ErrorEstimate estimate;
  // Set by solveLongRun: the outcome of all parts together, and their report.
  std::optional<IterationOutcome> long_run_outcome;
  std::optional<LongRunSummary> long_run_summary;
};
