// Every rank's share of the PV value file (".var"): rank 0 reads the header
// of PV names, each rank parses the records that start in its byte range, and
// the records travel to the ranks whose bands hold their states. A later
// record for a state replaces an earlier one, as in the sequential reader;
// states that no record lists have the value 0.
#pragma once

#include <string>
#include <vector>

#include <mpi.h>

#include "mpi/ArmShare.h"

struct VarShare {
  int pv_count = 0;
  std::vector<std::string> names;  // rank 0 only
  // values[j * rows + i]: first + second of PV j in state first_row + i of the band.
  std::vector<double> values;
};

// Collective. Any failure ends the run on every rank with its message.
VarShare readVarShare(MPI_Comm comm, const std::string& path, const ArmShare& arm);
