// The refusal of a chain with more than one closed class, naming how many
// there are and their sizes; long lists are summed up after the first ten.
// With it, on standard error, the states that make the chain unsolvable,
// numbered from 1 as in the .arm file, so that the model can be found and
// fixed. Shared by the sequential and the distributed solver.
#pragma once

#include <string>
#include <vector>

#include "solver/ClosedClasses.h"

std::string reducibleChainMessage(const std::vector<int>& class_sizes);

// How many absorbing states a refusal names, smallest first.
inline constexpr std::size_t kNamedAbsorbingStates = 10;

// "The chain has 2 absorbing states (numbered from 1 as in the .arm file): 3, 7.\n";
// `first_states` (0-based, ascending) are the smallest of the `count`.
std::string absorbingStatesNote(const std::vector<int>& first_states, long long count);

// Each closed class by its smallest states (ClosedClass::states), the first
// ten classes in order of their smallest state.
std::string closedClassesNote(const std::vector<ClosedClass>& classes);
