// The inner loops of both methods over the flat state level's column lines
// (FlatLineRuns), for the solvers' fast path. They do the arithmetic of the
// generic path over the abstract traversal, in the same order, so both
// paths give the same bits: each column's entries in their stored order,
// entries on the diagonal skipped. Each visitor takes the rates in either
// form (RateForm.h) and is instantiated for both, so a sweep is
// straight-line code whichever form the chain is kept in.
#pragma once

#include <cstdint>

#include "solver/RelaxationStep.h"
#include "statespace/FlatLineRuns.h"

// Subtracts every off-diagonal rate from the diagonal entry of its row and
// returns how many entries it took.
inline std::int64_t subtractColumnRates(const FlatLineRuns& lines, double* diagonal) {
  std::int64_t taken = 0;
  lines.walk(lines.positionOf(0), lines.line_count,
             [&](int column, auto rates, const int* rows, int size) {
               for (int k = 0; k < size; ++k) {
                 const int row = rows[k];
                 if (row != column) {
                   diagonal[row] -= rates[k];
                   ++taken;
                 }
               }
             });
  return taken;
}

// One SOR sweep: states in increasing order, each new value written at once.
inline void sorSweepLines(const FlatLineRuns& lines, const FlatLinePosition& start, double* x,
                          const double* inverse_diagonal, RelaxationStep& step) {
  RelaxationStep measure = step;  // a local copy stays in registers
  lines.walk(start, lines.line_count,
             [&](int column, auto rates, const int* rows, int size) {
               double sum = 0;
               for (int k = 0; k < size; ++k) {
                 const int row = rows[k];
                 if (row != column) sum = rates[k] * x[row] + sum;
               }
               x[column] = measure.relax(x[column], sum, inverse_diagonal[column]);
             });
  step = measure;
}

// The Jacobi accumulation for columns from.line .. stop-1: accumulator[c]
// gains rate * x[row] for every off-diagonal entry of column c. A column
// depends on its own entries only, so disjoint column ranges may run at
// the same time.
inline void accumulateColumnLines(const FlatLineRuns& lines, const FlatLinePosition& from,
                                  int stop, const double* x, double* accumulator) {
  lines.walk(from, stop, [&](int column, auto rates, const int* rows, int size) {
    double sum = accumulator[column];
    for (int k = 0; k < size; ++k) {
      const int row = rows[k];
      if (row != column) sum = sum + rates[k] * x[row];
    }
    accumulator[column] = sum;
  });
}

// The Jacobi update of states first .. stop-1 from their sums, which it
// clears for the next sweep.
inline void relaxStates(int first, int stop, double* x, double* accumulator,
                        const double* inverse_diagonal, RelaxationStep& step) {
  RelaxationStep measure = step;
  for (int i = first; i < stop; ++i) {
    x[i] = measure.relax(x[i], accumulator[i], inverse_diagonal[i]);
    accumulator[i] = 0;
  }
  step = measure;
}
