// The long run from the initial state (-i) in the sequential driver: the
// parts of LongRunChains.h, each solved by the run's own method as a chain
// of its own, and their weighted sum.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "solver/ConvergenceDecision.h"
#include "solver/ISSSolver.h"
#include "statespace/FlatStateLevel.h"

namespace {

std::size_t at(std::int64_t index) { return static_cast<std::size_t>(index); }

}  // namespace

RatedColumns ISSSolver::collectRatedColumns() {
  const int n = num_states;
  RatedColumns chain;
  PredecessorLists& g = chain.graph;
  g.offsets.assign(at(n) + 1, 0);
  BaseStateLevel::EdgeBaseContainer* container = nullptr;
  BaseStateLevel::EdgeBaseIterator* iterator = nullptr;
  state_level->allocateAllEdgesContainer(container);
  state_level->allocateAllEdgesIterator(iterator);
  state_level->getAllEdges(container);
  // Counted, then placed: any order of delivery gives columns whose
  // entries keep that order.
  EdgeBuffer buf{};
  container->begin(iterator, buf);
  while (!buf.end) {
    if (buf.row != buf.col && buf.rate != 0) ++g.offsets[at(buf.col) + 1];
    iterator->next(buf);
  }
  for (int j = 0; j < n; ++j) g.offsets[at(j) + 1] += g.offsets[at(j)];
  g.predecessors.assign(at(g.offsets[at(n)]), 0);
  chain.rates.assign(at(g.offsets[at(n)]), 0.0);
  std::vector<std::int64_t> fill(g.offsets.begin(), g.offsets.end() - 1);
  container->begin(iterator, buf);
  while (!buf.end) {
    if (buf.row != buf.col && buf.rate != 0) {
      const std::int64_t e = fill[at(buf.col)]++;
      g.predecessors[at(e)] = buf.row;
      chain.rates[at(e)] = buf.rate;
    }
    iterator->next(buf);
  }
  state_level->deallocateAllEdgesContainer(container);
  state_level->deallocateAllEdgesIterator(iterator);
  return chain;
}

PartOutcome ISSSolver::solvePart(const SubChain& sub, std::vector<double>& vector) {
  FlatStateLevel level(sub.states, 0, sub.offsets, sub.rows, sub.rates);
  // The whole chain's members, put back however the part ends.
  struct SetAside {
    ISSSolver& solver;
    BaseStateLevel* level = solver.state_level;
    int states = solver.num_states;
    std::int64_t nonzero = solver.num_nonzero;
    double* vector = solver.solution_vector;
    double* diagonal = solver.diagonal;
    ~SetAside() {
      delete[] solver.solution_vector;
      delete[] solver.diagonal;
      solver.state_level = level;
      solver.num_states = states;
      solver.num_nonzero = nonzero;
      solver.solution_vector = vector;
      solver.diagonal = diagonal;
    }
  } whole{*this};
  state_level = &level;
  num_states = sub.states;
  solution_vector = nullptr;
  diagonal = nullptr;
  divergence_norm = 0;
  non_finite = false;
  initialize_ds();
  PartOutcome part;
  // Every state of a part has a way out (absorbing states are classes of
  // their own and are never solved), so the preparation succeeds.
  if (prepare_iteration()) {
    iterate();
    part.iterations = iterations;
    part.last_measure = max_diff;
    part.outcome = decideOutcome(record(), accuracy);
    vector.assign(solution_vector, solution_vector + num_states);
  } else {
    part.outcome = IterationOutcome::Divergent;
    part.last_measure = NAN;
    vector.assign(static_cast<std::size_t>(num_states), NAN);
  }
  terminate_ds();
  return part;
}

void ISSSolver::solveLongRun() {
  const int n = num_states;
  const int initial = state_level->getInitialState();
  // The parts take the method's traversal in turn; the whole chain's is
  // taken again at the end, for the cleanup that closes the solve.
  terminate_ds();
  RatedColumns chain = collectRatedColumns();
  dropAbsorbingExits(n, chain);
  const LongRunClasses classes = findLongRunClasses(n, chain, initial);

  LongRunSummary summary;
  summary.initial = initial;
  summary.found = classes.found;
  summary.transient = static_cast<int>(classes.transient.size());
  summary.initial_class = classes.initial_class;
  // Reached is never empty: every path of a finite chain ends in a class.
  std::vector<double> probabilities(classes.reached.size(), 0.0);
  if (needsEndingChain(classes)) {
    summary.ending_solved = true;
    std::vector<double> ending;
    summary.ending = solvePart(endingChain(n, chain, classes), ending);
    probabilities = endingProbabilities(classes, ending.data());
  } else {
    probabilities[0] = 1.0;
  }

  std::vector<double> pi(static_cast<std::size_t>(n), 0.0);
  std::vector<int> scratch(static_cast<std::size_t>(n), -1);
  std::vector<double> vector;
  for (std::size_t k = 0; k < classes.reached.size(); ++k) {
    const std::vector<int>& members = classes.members[k];
    ReachedClassReport report;
    report.size = classes.reached[k].size;
    report.first = classes.reached[k].first;
    report.probability = probabilities[k];
    if (members.size() == 1) {
      vector.assign(1, 1.0);  // a state that is never left holds all of its class
    } else {
      report.part = solvePart(classChain(chain, members, scratch), vector);
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      pi[at(members[i])] = probabilities[k] * vector[i];
    }
    summary.classes.push_back(report);
  }
  std::copy(pi.begin(), pi.end(), solution_vector);

  const PartOutcome all = combinedOutcome(summary);
  iterations = all.iterations;
  max_diff = all.last_measure;
  long_run_outcome = all.outcome;
  long_run_summary = std::move(summary);
  initialize_ds();
}
