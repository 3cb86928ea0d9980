// The state-occupancy file, written by rank 0 as the other ranks send their
// bands in pieces: rank 0 never holds more than one piece of another band.
#pragma once

#include <cstdio>

#include <petscvec.h>

// Collective; `file` is rank 0's open occupancy file (ignored elsewhere).
void writeOccupancyFile(FILE* file, Vec x);
