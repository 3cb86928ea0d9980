/*
 * Runs weighted Jacobi sweeps for the steady-state solver over any state level. initialize_ds must
 * come first: it gathers all edges, keeps the column line runs when the level is a FlatStateLevel,
 * builds a worker pool when more than one thread is allowed, and allocates the zeroed accumulator.
 * compute_diagonal and perform_iteration then take one of three paths: the flat lines split over
 * the pool, the flat lines on the calling thread, or the abstract edge traversal. terminate_ds
 * releases all of it.
 */
#include "solver/JacobiSolver.h"

#include "base/WorkerThreads.h"
#include "solver/FlatLineSweeps.h"
#include "statespace/FlatStateLevel.h"

JacobiSolver::JacobiSolver(BaseStateLevel* level, int argc, char** argv)
    : ISSSolver(level, argc, argv, "jacobi", "ITERATIVE JACOBI STEADY STATE SOLVER"),
      thread_count(workerThreadCount()) {}

JacobiSolver::~JacobiSolver() {
  // The pool's destructor joins its threads, so none can still be writing to the accumulator when
  // it is freed below.
  workers.reset();
  delete[] accumulator;
}

void JacobiSolver::initialize_ds() {
  state_level->allocateAllEdgesContainer(edge_container);
  state_level->allocateAllEdgesIterator(edge_iterator);
  state_level->getAllEdges(edge_container);
  flat_level = dynamic_cast<FlatStateLevel*>(state_level);
  if (flat_level != nullptr) {
    // getAllEdges has brought the storage into column orientation; it stays
    // so until the solve ends.
    lines = flat_level->lineRuns();
    workers.reset();
    if (thread_count > 1) workers = std::make_unique<JacobiWorkers>(lines, thread_count);
  }
  delete[] accumulator;
  accumulator = nullptr;
  // Value-initialized to zeros, as every sweep expects at its start.
  accumulator = new double[num_states]();
}

void JacobiSolver::terminate_ds() {
  state_level->deallocateAllEdgesContainer(edge_container);
  state_level->deallocateAllEdgesIterator(edge_iterator);
  edge_container = nullptr;
  edge_iterator = nullptr;
  workers.reset();
  flat_level = nullptr;
  lines = FlatLineRuns{};
  delete[] accumulator;
  accumulator = nullptr;
}

void JacobiSolver::compute_diagonal() {
  // One entry per diagonal plus one per off-diagonal edge: 3 states with 4 off-diagonal edges give
  // 7.
  num_nonzero = num_states;
  if (flat_level != nullptr) {
    num_nonzero += subtractColumnRates(lines, diagonal);
    return;
  }
  edge_container->begin(edge_iterator, edge_buffer);
  while (!edge_buffer.end) {
    if (edge_buffer.row != edge_buffer.col) {
      diagonal[edge_buffer.row] -= edge_buffer.rate;
      ++num_nonzero;
    }
    edge_iterator->next(edge_buffer);
  }
}

void JacobiSolver::perform_iteration() {
  if (flat_level == nullptr) {
    virtualSweep();
  } else if (workers) {
    workers->sweep(solution_vector, accumulator, diagonal, step);
  } else {
    accumulateColumnLines(lines, lines.positionOf(0), num_states, solution_vector, accumulator);
    relaxStates(0, num_states, solution_vector, accumulator, diagonal, step);
  }
}

// All entries in one pass, then the update; the same arithmetic in the same
// order as the flat path.
void JacobiSolver::virtualSweep() {
  double* const x = solution_vector;
  double* const acc = accumulator;
  EdgeBuffer buf = edge_buffer;
  edge_container->begin(edge_iterator, buf);
  while (!buf.end) {
    if (buf.row != buf.col) acc[buf.col] += buf.rate * x[buf.row];
    edge_iterator->next(buf);
  }
  edge_buffer = buf;
  relaxStates(0, num_states, x, acc, diagonal, step);
}
