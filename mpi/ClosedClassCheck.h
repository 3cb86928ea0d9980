// The closed classes of the distributed chain, decided before the solve as
// the sequential solver decides them: a chain with two or more is refused,
// since the iteration would only report what the uniform start vector
// happens to spread over them.
//
// Each rank holds rows of Qᵀ, that is, for each of its states the states
// with a transition into it. A search backwards from one state therefore
// runs where the rows are; only the states it finds on other ranks travel.
// Usually one such search settles it: every state reaches the first (or the
// last) state, so there is one closed class and it holds that state.
// Otherwise the transitions are gathered on rank 0 and split into strongly
// connected components there (4 bytes per transition and 8 per state).
#pragma once

#include <vector>

#include <petscmat.h>

#include "solver/ClosedClasses.h"

struct ClassCheck {
  std::vector<int> class_sizes;  // two or more, by smallest state: the chain is refused
  PetscInt reached_by_all = -1;  // with one closed class: a state of it
  std::vector<ClosedClass> classes;  // rank 0, when refused: each class's smallest states
};

// The absorbing states of the chain: how many, and the smallest of them.
struct AbsorbingStates {
  long long count = 0;
  std::vector<int> first;  // rank 0: at most kNamedAbsorbingStates, ascending, 0-based
};

// Collective: the states whose diagonal entry is 0 (|q_ii| below 1e-11,
// as GeneratorMatrix finds the first of them).
AbsorbingStates findAbsorbingStates(Vec diagonal);

// Collective; every rank gets the same answer. Entries on the diagonal and
// entries of rate 0 are no transitions.
ClassCheck checkClosedClasses(Mat transposed_generator);

// Collective: whether every state of the chain reaches `target`.
bool everyStateReaches(Mat transposed_generator, PetscInt target);
