/*
 * Produces the text of the long-run option: the help entry, plus the hint and refusal messages
 * returned as strings for the caller to print. The result lines are written straight to a FILE.
 * combinedOutcome folds the ending solve and every class solve into one outcome for the main
 * report, and writeLongRunReport prints the per-part details from the same summary.
 */
#include "solver/LongRunReport.h"

#include <algorithm>
#include <cstddef>

namespace {

// Classes listed one by one before the rest is summed up.
constexpr std::size_t kListedClasses = 10;

const char* outcomeWords(IterationOutcome outcome) {
  // Only the iteration limit and divergence get words of their own; a converged part and the
  // absorbing and reducible outcomes all print as converged.
  switch (outcome) {
    case IterationOutcome::IterationLimit:
      return "did not converge";
    case IterationOutcome::Divergent:
      return "divergent";
    case IterationOutcome::Converged:
    case IterationOutcome::AbsorbingState:
    case IterationOutcome::ReducibleChain:
      break;
  }
  return "converged";
}

// Only a count of exactly 1 takes the singular: 0 classes, 1 class.
const char* plural(long long count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

}  // namespace

const char kLongRunHelp[] =
    "  -i                the long-run distribution from the initial state of the .arm\n"
    "                    file, for chains with absorbing states or several closed\n"
    "                    classes: the probability of ending in each class times the\n"
    "                    class's steady state (transient states get 0)\n";

std::string longRunHint(const std::string& program) {
  return program +
         ": hint: -i computes the long-run distribution from the initial state instead: the "
         "probability of ending in each closed class times that class's steady state\n";
}

bool initialStateInRange(int initial, int states) { return initial >= 0 && initial < states; }

std::string initialStateRefusal(const std::string& program, int initial, int states,
                                const std::string& arm_path) {
  // Stored minus one with wrap-around, so the number as written comes back.
  const int written = static_cast<int>(static_cast<unsigned>(initial) + 1u);
  // Example: a stored 41 prints as 42, and a stored -1 prints as 0.
  return program + ": -i: the initial state " + std::to_string(written) + " of " + arm_path +
         " is not one of the chain's states 1 to " + std::to_string(states) +
         "; the long run starts from it, so nothing was run\n";
}

PartOutcome combinedOutcome(const LongRunSummary& summary) {
  PartOutcome all;
  bool limit = false;
  bool divergent = false;
  auto take = [&](const PartOutcome& part) {
    all.iterations += part.iterations;
    // The comparison is negated so that a NaN measure from a failed part replaces the current
    // maximum, which a plain > would skip.
    if (!(part.last_measure <= all.last_measure)) all.last_measure = part.last_measure;
    limit = limit || part.outcome == IterationOutcome::IterationLimit;
    divergent = divergent || part.outcome == IterationOutcome::Divergent;
  };
  // A class of a single state keeps a default part, with 0 iterations and converged, so it adds
  // nothing.
  if (summary.ending_solved) take(summary.ending);
  for (const ReachedClassReport& c : summary.classes) take(c.part);
  // Absorbing and reducible part outcomes set neither flag and count as converged; divergence
  // outranks the iteration limit.
  all.outcome = divergent ? IterationOutcome::Divergent
                : limit   ? IterationOutcome::IterationLimit
                          : IterationOutcome::Converged;
  return all;
}

void writeLongRunReport(FILE* results, const LongRunSummary& s) {
  const long long reached = static_cast<long long>(s.classes.size());
  // States are printed 1-based, and classes are numbered by their position in the reached list,
  // starting at 1.
  std::fprintf(results, "Long-run distribution from initial state %d: %d closed %s, %lld reached.\n",
               s.initial + 1, s.found, plural(s.found, "class", "classes"), reached);
  if (s.ending_solved) {
    std::fprintf(results, "Ending in each class: %d iterations over %d transient %s, %s.\n",
                 s.ending.iterations, s.transient, plural(s.transient, "state", "states"),
                 outcomeWords(s.ending.outcome));
  } else if (s.initial_class >= 0) {
    std::fprintf(results,
                 "Ending in each class: the initial state lies in class %d, which it never "
                 "leaves.\n",
                 s.initial_class + 1);
  } else {
    // With no ending solve and no class holding it, the initial state is transient and reaches
    // only one class.
    std::fputs("Ending in each class: every path from the initial state ends in class 1.\n",
               results);
  }
  const std::size_t listed = std::min(s.classes.size(), kListedClasses);
  for (std::size_t k = 0; k < listed; ++k) {
    const ReachedClassReport& c = s.classes[k];
    std::fprintf(results, "Class %zu, from state %d: %d %s, probability %le, %d iterations, %s.\n",
                 k + 1, c.first + 1, c.size, plural(c.size, "state", "states"), c.probability,
                 c.part.iterations, outcomeWords(c.part.outcome));
  }
  // Beyond ten reached classes, the rest share one line: with 13 classes, 3 are summed into
  // states, probability and iterations.
  if (s.classes.size() > listed) {
    long long states = 0;
    double probability = 0;
    int iterations = 0;
    bool converged = true;
    for (std::size_t k = listed; k < s.classes.size(); ++k) {
      states += s.classes[k].size;
      probability += s.classes[k].probability;
      iterations += s.classes[k].part.iterations;
      converged = converged && s.classes[k].part.outcome == IterationOutcome::Converged;
    }
    std::fprintf(results,
                 "And %zu more classes: %lld states, probability %le, %d iterations, %s.\n",
                 s.classes.size() - listed, states, probability, iterations,
                 converged ? "all converged" : "not all converged");
  }
  std::fputs("\n", results);
}
