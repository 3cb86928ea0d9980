// Reader of the state-space file (".arm"): the header, then row records of
// entries (column, rate) closed by the column number 0, checked by the rules
// of ArmRecordRules.h. Every failed read ends the run with the file's
// corruption message, a row number out of sequence with the missing-row
// message, so callers see only valid values. The load into the per-row
// arrays is FlatMatrixLoad.cpp.
#pragma once

#include <string>

#include "statespace/ArmRecordRules.h"
#include "statespace/LoadFailure.h"
#include "statespace/TokenReader.h"

class ArmFileReader {
 public:
  // False when the file cannot be opened; a path that is not a regular file
  // ends the run.
  bool open(const char* path) {
    if (in.open(path)) return true;
    if (in.notRegularFile()) failLoad(LoadFailure::NotRegularFile, path);
    return false;
  }

  // Reading the row records again from file offset `offset` (a token start
  // or white space) on; false when the file cannot be opened there.
  bool openAt(const char* path, long long offset) { return in.openAt(path, offset); }

  long long fileSize() const { return in.fileSize(); }
  // The file offset of the next unread byte, and whether the last number
  // read ended where its token did.
  long long offset() const { return in.offset(); }
  long long readUpTo() const { return in.readUpTo(); }
  bool atTokenBoundary() { return in.atTokenBoundary(); }

  // The initial state number (1-based) and the number of states.
  void readHeader(int& initial_state, int& states) {
    if (!in.readInt(initial_state)) fail(arm_rules::kInitialState);
    if (!in.readInt(states)) fail(arm_rules::kStateCount);
  }

  // Reads the number that opens a row record; it must be `expected`.
  void readRowNumber(int expected) {
    int row;
    if (!in.readInt(row)) fail(arm_rules::kRowNumber);
    if (row != expected) {
      failLoad(LoadFailure::MissingRow, {},
               in.describePosition(arm_rules::rowNumber(expected).c_str()));
    }
  }

  // The next column number, 1..states, or 0 at the end of the record.
  int readColumn(int states) {
    int column;
    if (!in.readInt(column) || !arm_rules::columnAccepted(column, states)) {
      fail(arm_rules::columnExpected(states).c_str());
    }
    return column;
  }

  double readRate(bool on_diagonal) {
    double rate;
    if (!in.readDouble(rate) || !arm_rules::rateAccepted(rate, on_diagonal)) {
      fail(arm_rules::rateExpected(on_diagonal));
    }
    return rate;
  }

  // Ends the run with the corruption message and the present position.
  [[noreturn]] void fail(const char* expected) {
    failLoad(LoadFailure::ArmCorrupt, {}, in.describePosition(expected));
  }

 private:
  TokenReader in;
};
