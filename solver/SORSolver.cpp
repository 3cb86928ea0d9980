#include "solver/SORSolver.h"

#include <cstdint>

#include "solver/FlatLineSweeps.h"
#include "statespace/FlatStateLevel.h"

SORSolver::SORSolver(BaseStateLevel* level, int argc, char** argv)
    : ISSSolver(level, argc, argv, "sor", "ITERATIVE SOR STEADY STATE SOLVER") {}

void SORSolver::initialize_ds() {
  state_level->allocateColumnContainer(edge_container);
  state_level->allocateColumnIterator(edge_iterator);
  flat_level = dynamic_cast<FlatStateLevel*>(state_level);
}

void SORSolver::terminate_ds() {
  state_level->deallocateColumnContainer(edge_container);
  state_level->deallocateColumnIterator(edge_iterator);
  edge_container = nullptr;
  edge_iterator = nullptr;
  flat_level = nullptr;
  lines = FlatLineRuns{};
}

void SORSolver::compute_diagonal() {
  num_nonzero = num_states;
  if (flat_level != nullptr) {
    // The first column request brings the storage into column orientation,
    // as the first step of the walk below would; the lines are then stable
    // until the solve ends.
    state_level->getColumn(0, edge_container);
    lines = flat_level->lineRuns();
    first_line = lines.positionOf(0);
    num_nonzero += subtractColumnRates(lines, diagonal);
    return;
  }
  for (int i = 0; i < num_states; ++i) {
    state_level->getColumn(i, edge_container);
    edge_container->begin(edge_iterator, edge_buffer);
    while (!edge_buffer.end) {
      if (edge_buffer.row != edge_buffer.col) {
        diagonal[edge_buffer.row] -= edge_buffer.rate;
        ++num_nonzero;
      }
      edge_iterator->next(edge_buffer);
    }
  }
}

void SORSolver::perform_iteration() {
  if (flat_level != nullptr) {
    sorSweepLines(lines, first_line, solution_vector, diagonal, step);
  } else {
    virtualSweep();
  }
}

// States in increasing order, each new value written at once; the same
// arithmetic in the same order as sorSweepLines.
void SORSolver::virtualSweep() {
  BaseStateLevel* const level = state_level;
  BaseStateLevel::EdgeBaseContainer* const container = edge_container;
  BaseStateLevel::EdgeBaseIterator* const iterator = edge_iterator;
  const int n = num_states;
  double* const x = solution_vector;
  const double* const d = diagonal;
  RelaxationStep measure = step;  // a local copy stays in registers
  EdgeBuffer buf = edge_buffer;
  for (int i = 0; i < n; ++i) {
    level->getColumn(i, container);
    container->begin(iterator, buf);
    double sum = 0;
    while (!buf.end) {
      if (buf.row != buf.col) sum = buf.rate * x[buf.row] + sum;
      iterator->next(buf);
    }
    x[i] = measure.relax(x[i], sum, d[i]);
  }
  step = measure;
  edge_buffer = buf;
}
