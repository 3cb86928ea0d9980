// The machine-readable record of a run (-x FILE): a JSON document in which
// every number reads back to the very double the run computed (shortest
// round-trip form), unlike the text results, which print six digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One evaluated reward variable: its distribution as (x, P(X = x)) points,
// the same points as its comma-separated block.
struct VariableSummary {
  std::string name;
  double mean = 0;
  double variance = 0;
  std::vector<std::pair<double, double>> points;
};

struct PhaseTime {
  std::string phase;
  double seconds = 0;
};

struct RunExport {
  std::string program = "tarvex-iss";  // the program that ran: tarvex-iss or tarvex-iss-mpi
  // The input names as given on the command line.
  std::string project, study, experiment, state_space_directory, solver_directory;
  std::string method;  // "sor" or "jacobi"; tarvex-iss-mpi also "gmres" or "bicgstab"
  double weight = 1;
  double accuracy = 0;  // after raising it to the machine precision
  int max_iterations = 0;
  int states = 0;
  std::int64_t nonzero = 0;  // a large chain has more than 2^31 entries
  int iterations = 0;
  // "converged", "iteration-limit", "divergent"; for a refused chain
  // "absorbing-state" or "reducible", with no iteration and no variables.
  std::string outcome;
  double max_difference = 0;  // not a number (null) for a Krylov method, which has no sweeps
  double residual = 0;  // max_i |(pi Q)_i| of the normalised vector
  // How far the normalised vector may be from the steady state (largest
  // error of a component), estimated from how fast the largest change fell,
  // and the factor by which it fell per sweep; a heuristic, not a bound.
  // Absent (null in the document) when it cannot be computed: fewer than
  // two sweeps, a refused chain, changes that did not fall (the error only),
  // a Krylov method.
  std::optional<double> error_estimate;
  std::optional<double> convergence_factor;
  double cpu_seconds = 0;
  std::vector<PhaseTime> times;
  std::vector<VariableSummary> variables;
};

// The document, ending with a newline. Numbers that are not finite (a
// divergent run) are written as null, which JSON has in their place.
std::string renderJsonExport(const RunExport& run);

// Writes the document to `file`; false when the stream reports an error.
bool writeJsonExport(FILE* file, const RunExport& run);
