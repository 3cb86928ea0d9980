/*
 * Keeps the names and state counts the PV type reader checks.
 */
#include "mpi/PVNameLevel.h"

#include <utility>

PVNameLevel::PVNameLevel(int states_, int initial_state_, std::vector<std::string> names_)
    : states(states_), initial_state(initial_state_), names(std::move(names_)) {}

bool PVNameLevel::isSteadyState(int pv) const {
  // A negative pv becomes a huge index and fails the size test, giving false.
  const auto index = static_cast<std::size_t>(pv);
  return index < types.size() && types[index] == 3;
}
