// The long run of a chain from its initial state, when the chain has an
// absorbing state or several closed classes: which closed classes the
// initial state reaches, and the smaller chains whose steady states give
// the answer, held by columns as the sweeps read them.
//
// - The ending chain: the transient states the initial state reaches, plus
//   one collapsed state per reached class, each returning to the initial
//   state with rate 1. It is irreducible (every transient state ends in some
//   class, and every class returns to the start), and by the renewal
//   argument the probability of ending in class k is its collapsed state's
//   steady-state share among the collapsed states: each visit to a class
//   stands for one run from the start into it, and each lasts 1 on average.
// - A class chain: one closed class's states and the transitions among them
//   (no transition leaves a closed class).
// Both are ordinary steady-state problems that the run's own method solves.
// Shared by the sequential and the distributed solver.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/ClosedClasses.h"

// A chain's transitions grouped by their target state: column j's entries
// come from the states graph.predecessors[e] with rates[e], for e in
// graph.offsets[j] .. graph.offsets[j + 1] - 1. Only transitions: entries
// off the diagonal with a rate other than 0.
struct RatedColumns {
  PredecessorLists graph;
  std::vector<double> rates;
};

// Drops the transitions out of the states whose outgoing rates sum to less
// than 1e-11 in magnitude, the states the iteration treats as absorbing, so
// that each of them is a closed class of its own.
void dropAbsorbingExits(int n, RatedColumns& chain);

// A chain of `states` states by columns: column j's entries come from
// rows[e] with rates[e], e in offsets[j] .. offsets[j + 1] - 1.
struct SubChain {
  int states = 0;
  std::vector<std::int64_t> offsets;
  std::vector<int> rows;
  std::vector<double> rates;
};

// What the initial state reaches.
struct LongRunClasses {
  int initial = 0;                          // 0-based
  int found = 0;                            // closed classes of the whole chain
  std::vector<ClosedClass> reached;         // those reached, by their smallest state
  std::vector<std::vector<int>> members;    // each reached class's states, ascending
  std::vector<int> transient;               // reached transient states, ascending
  int initial_class = -1;  // the reached class that holds the initial state, or -1
};

// One forward search from `initial` (0 .. n-1) over the chain's transitions,
// then the closed classes (ClosedClasses.h).
LongRunClasses findLongRunClasses(int n, const RatedColumns& chain, int initial);

// Whether the probabilities of ending in each class need a solve: the
// initial state is transient and reaches two or more classes.
bool needsEndingChain(const LongRunClasses& classes);

// The ending chain: the reached transient states in ascending order, then
// one state per reached class in the order of `classes.reached`. The
// initial state is at endingChainInitial(classes).
SubChain endingChain(int n, const RatedColumns& chain, const LongRunClasses& classes);
int endingChainInitial(const LongRunClasses& classes);

// The probability of ending in each reached class from the ending chain's
// steady-state vector (or any multiple of it).
std::vector<double> endingProbabilities(const LongRunClasses& classes, const double* vector);

// Reached class k's chain, its states in the order of classes.members[k].
// `scratch` holds n entries of -1 and is left so; kept by the caller so that
// many small classes do not cost n each.
SubChain classChain(const RatedColumns& chain, const std::vector<int>& members,
                    std::vector<int>& scratch);
