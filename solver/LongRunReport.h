// What both solver programs say about the long run from the initial state
// (-i), in one copy: its line in the help, the hint after a refused chain,
// the refusal of an initial state that is not a state of the chain, and the
// lines of the results that tell how the parts of the solve went.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "solver/IterationOutcome.h"

// The help's lines for -i.
extern const char kLongRunHelp[];

// On standard error after the refusal of an absorbing or reducible chain.
std::string longRunHint(const std::string& program);

// Whether the 0-based initial state read from the .arm file is a state of a
// chain of `states` states.
bool initialStateInRange(int initial, int states);
// The refusal of an initial state outside 1..states (standard error, status
// 1); `initial` is 0-based as stored, `arm_path` names the file.
std::string initialStateRefusal(const std::string& program, int initial, int states,
                                const std::string& arm_path);

// How one solve of the long run ended: the ending probabilities or one
// class's steady state.
struct PartOutcome {
  int iterations = 0;
  double last_measure = 0;  // the largest change, or a Krylov method's residual
  IterationOutcome outcome = IterationOutcome::Converged;
};

struct ReachedClassReport {
  int size = 0;
  int first = 0;  // smallest state, 0-based
  double probability = 0;
  PartOutcome part;
};

struct LongRunSummary {
  int initial = 0;  // 0-based
  int found = 0;    // closed classes of the whole chain
  int transient = 0;  // reached transient states
  bool ending_solved = false;  // the initial state is transient and reaches two or more classes
  int initial_class = -1;      // reached class that holds the initial state, or -1
  PartOutcome ending;
  std::vector<ReachedClassReport> classes;  // reached, by smallest state
};

// The parts together: their iterations summed, the largest last measure,
// and converged only when every part converged (else divergent when one
// diverged, else the iteration limit).
PartOutcome combinedOutcome(const LongRunSummary& summary);

// The lines after the solver report: classes found and reached, how the
// ending probabilities were found, then each reached class (the first ten,
// then the rest summed up), and a blank line.
void writeLongRunReport(FILE* results, const LongRunSummary& summary);
