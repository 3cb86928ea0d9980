// The one-rank part of reading the PV value file (".var") by byte ranges:
// the header of PV names, which rank 0 reads, and the records of one range,
// parsed with no communication at all. VarShare.h sends the records to the
// ranks that own their states; kept free of MPI so that a single process
// (the fuzz target) can drive every range itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/RunEnd.h"
#include "mpi/ArmRanges.h"
#include "mpi/RangeLines.h"

struct VarShare {
  int pv_count = 0;
  std::vector<std::string> names;  // rank 0 only
  // values[j * rows + i]: first + second of PV j in state first_row + i of the band.
  std::vector<double> values;
};

// The RunEnd of a corrupt ".var" file, with the position line `where`.
RunEnd varCorrupt(const std::string& where = {});

struct VarHeader {
  long long pv_count = 0;
  long long records_from = -1;  // offset of the token that ended the header; -1: no records
  long long file_size = 0;
};

// Rank 0: the PV names, or the RunEnd that refuses them.
std::optional<RunEnd> readVarHeader(RangeLines& lines, VarHeader& header,
                                    std::vector<std::string>& names);

// Where the records of a range go: those of this rank's own states straight
// into place, the others as (state, k values), packed per destination rank
// in file order.
struct VarPlacement {
  const ArmShare& arm;
  int rank;
  int pv_count;
  VarShare& share;
  std::vector<std::vector<double>> outgoing;
  std::vector<bool> set_here;  // a record of this rank's range set the state

  // `record`: the 0-based state, then the values.
  void place(const std::vector<double>& record);
};

// Parses the records of the lines that start in [first, stop), by the
// sequential reader's rules; a record must also end on its own line. On
// rank 0 (`header_token`) the range starts with the token that ended the
// header. `n`: the number of states.
std::optional<RunEnd> parseVarRange(RangeLines& lines, long long first, long long stop,
                                    bool header_token, int n, const std::string& path,
                                    VarPlacement& placement);
