// What the state-space file (".arm") must hold, token by token, shared by
// the sequential reader (ArmFileReader.h) and the distributed one, with the
// words each fault's position line uses for what was expected.
#pragma once

#include <cmath>
#include <string>

namespace arm_rules {

inline constexpr const char* kInitialState = "the initial state number";
inline constexpr const char* kStateCount = "the number of states";
// A count below 1 (exactly 1 has a message of its own).
inline constexpr const char* kEnoughStates = "a number of states of at least 2";
inline constexpr const char* kRowNumber = "a row number";
// More rows than a file of its size can hold.
inline constexpr const char* kAnotherRow = "another row";
// The file could no longer be opened or read where reading went on.
inline constexpr const char* kUnreadable = "the rest of the file (it could not be read)";

// A row number that is read but out of sequence.
inline std::string rowNumber(int expected) { return "row number " + std::to_string(expected); }

// Columns are 1..states; 0 ends the row record.
inline bool columnAccepted(int column, int states) { return column >= 0 && column <= states; }
inline std::string columnExpected(int states) {
  return "a column number from 1 to " + std::to_string(states) + ", or 0 to end the row";
}

// A rate off the diagonal that is negative is no generator: solving it would
// report convergence to a meaningless vector. A stored diagonal entry may be
// negative (the solvers skip it); no rate may be infinite.
inline bool rateAccepted(double rate, bool on_diagonal) {
  return !std::isinf(rate) && (on_diagonal || rate >= 0);
}
inline const char* rateExpected(bool on_diagonal) {
  return on_diagonal ? "a finite rate" : "a finite rate that is not negative";
}

}  // namespace arm_rules
