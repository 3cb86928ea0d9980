// The steady-state vector at full precision (-V FILE): one "i, p" line per
// state, states numbered from 0 as in the occupancy file, but with p in the
// shortest form that reads back (strtod, "%lf") to the very same double,
// where the occupancy file's six decimals read 4.7e-10 as 0.000000. No
// header: line i + 1 is state i.
#pragma once

#include <cstdio>

// Appends the lines of states first .. first + count - 1. Write errors stay
// in the stream, which the staged output checks when it is finished.
void writeVectorLines(FILE* file, long long first, const double* probabilities, long long count);

