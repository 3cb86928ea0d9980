// Every rank's share of the PV value file (".var"): rank 0 reads the header
// of PV names, each rank parses the records that start in its byte range, and
// the records travel to the ranks whose bands hold their states. A later
// record for a state replaces an earlier one, as in the sequential reader;
// states that no record lists have the value 0.
#pragma once

#include <string>

#include <mpi.h>

#include "mpi/ArmShare.h"
#include "mpi/VarRanges.h"

// Collective. Any failure ends the run on every rank with its message.
VarShare readVarShare(MPI_Comm comm, const std::string& path, const ArmShare& arm);
