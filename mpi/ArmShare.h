// Every rank's share of the state-space file (".arm"): the rows of one
// contiguous band of states, parsed by that rank alone from its own byte
// range of the file. The checks and messages are those of the sequential
// reader; in addition a row record must not continue on the next line,
// because the file is split between ranks at line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <mpi.h>

struct ArmShare {
  int start_state = 0;  // 0-based initial state
  int state_count = 0;
  // Band of every rank: rank r owns states band_starts[r] .. band_starts[r + 1] - 1.
  std::vector<int> band_starts;
  int first_row = 0;  // this rank's band
  int rows = 0;
  // The band's rows as read: entries of row first_row + i are
  // [row_start[i], row_start[i + 1]) of `columns` (0-based) and `rates`.
  std::vector<std::int64_t> row_start;
  std::vector<int> columns;
  std::vector<double> rates;
};

// Collective. Any failure ends the run on every rank with its message.
ArmShare readArmShare(MPI_Comm comm, const std::string& path);

// The rank whose band holds `state`.
int ownerOf(const std::vector<int>& band_starts, int state);
