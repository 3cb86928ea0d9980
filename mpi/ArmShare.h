// Every rank's share of the state-space file (".arm"): the rows of one
// contiguous band of states, parsed by that rank alone from its own byte
// range of the file. The checks and messages are those of the sequential
// reader; in addition a row record must not continue on the next line,
// because the file is split between ranks at line ends.
#pragma once

#include <string>

#include <mpi.h>

#include "mpi/ArmRanges.h"

// Collective. Any failure ends the run on every rank with its message.
ArmShare readArmShare(MPI_Comm comm, const std::string& path);
