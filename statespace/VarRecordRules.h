// What the PV value file (".var") must hold, shared by the sequential reader
// (FlatPVLoad.cpp) and the distributed one, with the words each fault's
// position line uses for what was expected.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

namespace var_rules {

inline constexpr const char* kStateNumber = "a state number";
inline constexpr const char* kRewardValue = "a reward value";
inline constexpr const char* kFiniteSum = "rewards whose sum is finite";
inline constexpr const char* kUnreadable = "the rest of the file (it could not be read)";

inline bool stateAccepted(int state, int states) { return state >= 1 && state <= states; }
inline std::string stateExpected(int states) {
  return "a state number from 1 to " + std::to_string(states);
}

// Each part is finite; their sum, the value evaluated, must be too.
inline bool rewardsAccepted(double first, double second) { return std::isfinite(first + second); }

// The state number that opens the first record, read from the token that
// ended the name list: taken from the token's leading digits (an optional
// sign first, as an unsigned conversion would allow); 1 when there are no
// digits, and 0 (an invalid state) when the number cannot be a state.
int firstRecordState(std::string_view token);

// The line that says why a name of the header cannot be used (pvNameFault),
// or that it came before (`repeated`); empty when it can be used.
std::string nameFaultLine(std::string_view name, bool repeated);

// The line for a ".var" path that is not a regular file.
inline std::string notRegularLine(const std::string& path) {
  return "  " + path + " is not a regular file\n";
}

}  // namespace var_rules
