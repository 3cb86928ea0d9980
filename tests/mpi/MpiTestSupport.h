// Chains written by the tests themselves, runs of both solvers, and the
// numbers the tests compare: plot-file points and a dense reference solve.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/ProcessRunner.h"
#include "support/TempDir.h"

struct Transition {
  int from;  // 0-based
  int to;
  double rate;
};

struct TestChain {
  int states = 0;
  std::vector<Transition> transitions;
  std::vector<std::string> pv_names;        // all of type 3
  std::vector<std::vector<double>> pv_values;  // [pv][state]
};

// Writes dir/name.arm (one row record per line), .var and .pvtype.
void writeChain(const std::string& dir, const std::string& name, const TestChain& chain);

// A random irreducible chain: a ring through all states plus `extra` random
// transitions out of every state, rates in [0.1, 10); PVs "index" (the state
// number), "mod7" (the state number modulo 7) and "noise" (random values).
TestChain randomChain(int states, int extra, unsigned seed);

// An open tandem queue with finite buffers: arrivals at rate lambda to queue
// 1 (lost when it holds b1), service at queue 1 at mu1 * min(n1, 2) moving a
// job to queue 2 (blocked when it holds b2), service at queue 2 at mu2.
// State index n1 * (b2 + 1) + n2; PVs "index", "n1", "n2".
TestChain tandemQueue(int b1, int b2, double lambda, double mu1, double mu2);

// π with πQ = 0, Σπ = 1, by Gaussian elimination with partial pivoting.
std::vector<double> denseSteadyState(const TestChain& chain);

// Seconds after which runMpi kills mpirun.
inline constexpr int kMpiRunLimit = 600;

// tarvex-iss-mpi under mpirun with `ranks` processes, in `cwd`, with no
// standard input, killed after kMpiRunLimit seconds so that a hang fails the
// test instead of blocking it. `wrapper`, when given, starts the whole
// command (a mount namespace, say). With `err_on_terminal` mpirun's standard
// error is a pseudo-terminal (ProcessRunner.h).
testsupport::ProgramResult runMpi(const std::string& cwd, int ranks,
                                  const std::vector<std::string>& args,
                                  const std::vector<std::string>& wrapper = {},
                                  bool err_on_terminal = false);

// The same for another MPI program.
testsupport::ProgramResult runMpiProgram(const std::string& program, const std::string& cwd,
                                         int ranks, const std::vector<std::string>& args,
                                         const std::vector<std::string>& wrapper = {},
                                         bool err_on_terminal = false);

// The points of a plot file.
std::vector<std::pair<double, double>> splotPoints(const std::string& path);

// Mean and variance of a distribution given by its probability points.
std::pair<double, double> moments(const std::vector<std::pair<double, double>>& points);

std::string lineStartingWith(const std::string& text, const std::string& prefix);

namespace mpitest {

// Every regular file below `root` with its content.
std::map<std::string, std::string> snapshot(const std::string& root);

// runMpi in each of `dirs` with the matching `args`; runs mostly wait on
// MPI's start-up, so several go at once. Results in the order of `args`.
std::vector<testsupport::ProgramResult> runAll(
    const std::vector<std::unique_ptr<testsupport::TempDir>>& dirs, int ranks,
    const std::vector<std::vector<std::string>>& args);

}  // namespace mpitest
