// Reader of the state-space file (".arm"): the header, then row records of
// entries (column, rate) closed by the column number 0. Every failed read
// ends the run with the file's corruption message, a row number out of
// sequence with the missing-row message, so callers see only valid values.
// The load into the per-row arrays is ArmFileReader.cpp.
#pragma once

#include <cmath>
#include <string>

#include "statespace/LoadFailure.h"
#include "statespace/TokenReader.h"

class ArmFileReader {
 public:
  // False when the file cannot be opened; a path that is not a regular file
  // ends the run.
  bool open(const char* path) {
    if (in.open(path)) return true;
    if (in.notRegularFile()) fail_not_regular_file(path);
    return false;
  }

  long long fileSize() const { return in.fileSize(); }

  // The initial state number (1-based) and the number of states.
  void readHeader(int& initial_state, int& states) {
    if (!in.readInt(initial_state)) fail("the initial state number");
    if (!in.readInt(states)) fail("the number of states");
  }

  // Reads the number that opens a row record; it must be `expected`.
  void readRowNumber(int expected) {
    int row;
    if (!in.readInt(row)) fail("a row number");
    if (row != expected) fail_missing_row(in.describePosition(rowText(expected).c_str()));
  }

  // The next column number, 1..states, or 0 at the end of the record.
  int readColumn(int states) {
    int column;
    if (!in.readInt(column) || column < 0 || column > states) {
      fail(("a column number from 1 to " + std::to_string(states) + ", or 0 to end the row")
               .c_str());
    }
    return column;
  }

  // A rate off the diagonal that is negative is no generator: solving it
  // would report convergence to a meaningless vector. A stored diagonal
  // entry may be negative (the solvers skip it); no rate may be infinite.
  double readRate(bool on_diagonal) {
    double rate;
    if (!in.readDouble(rate) || std::isinf(rate) || (!on_diagonal && !(rate >= 0))) {
      fail(on_diagonal ? "a finite rate" : "a finite rate that is not negative");
    }
    return rate;
  }

  // Ends the run with the corruption message and the present position.
  [[noreturn]] void fail(const char* expected) {
    fail_corrupt_arm_file(in.describePosition(expected));
  }

 private:
  static std::string rowText(int expected) { return "row number " + std::to_string(expected); }

  TokenReader in;
};
