// The files that list the vector state by state, the state-occupancy file
// (-O) and the full-precision vector file (-V), written by rank 0 as the
// other ranks send their bands in pieces, in state order: rank 0 never holds
// more than one piece of another band.
#pragma once

#include <cstdio>

#include <petscvec.h>

// Collective; `file` is rank 0's open occupancy file (ignored elsewhere).
void writeOccupancyFile(FILE* file, Vec x);

// Collective; `file` is rank 0's open vector file (ignored elsewhere).
void writeVectorFile(FILE* file, Vec x);
