// The records of the PV value file as they are read, in file order, stored
// into the PVs' values with the account of which states the file lists.
// Whoever reads the records, one reader or several, hands them over here in
// file order, so that the values (and the codes they get) end up the same.
#pragma once

#include <vector>

#include "statespace/VarPiece.h"
#include "statespace/VariableValues.h"

class PVRecordSink {
 public:
  PVRecordSink(std::vector<VariableValues>& values, int states);

  // State `state` (1-based, accepted already) lists the values `read`: for
  // each PV the two numbers in the order of the file.
  void store(int state, const double* read) {
    if (!listed[state - 1]) {
      listed[state - 1] = true;
      --unlisted;
    }
    for (std::size_t j = 0; j < values.size(); ++j) {
      values[j].set(state - 1, PVPair{read[2 * j + 1], read[2 * j]});
    }
  }

  // The records of a piece, in their order (their states accepted already).
  void store(const VarPiece& piece);

  // Gives the states the file does not list the value 0 and ends the load.
  void finish();

 private:
  std::vector<VariableValues>& values;
  std::vector<bool> listed;
  int unlisted;
  std::vector<int> codes;  // scratch: the codes of a piece's distinct pairs of one PV
};
