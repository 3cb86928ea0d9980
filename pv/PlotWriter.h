// The writer of one plot file: the graph, its text boxes, the points and the
// axes, in the plotting tool's text format.
#pragma once

#include <cstdio>

#include "pv/RunNames.h"

// Writes one plot file of `count` points; the run's names fill its second
// text box. A file that cannot be created ends the run through fatal_error
// on `resultsFile`.
void writeSplotFile(const char* path, const char* title, const RunNames& names,
                    const char* pvName, double time, double mean, double variance, int count,
                    const double* xs, const double* ys, FILE* resultsFile);

// Tick interval of the x axis for the largest x: the smallest of 1, 5, 10,
// 25, 50, 100, 250, 500, ... that is not below L = trunc(xmax / 10 + 0.5).
// L below 2 (a negative or non-numeric xmax too) gives 1; L above 1e19, the
// largest interval of the series that 64 bits hold, gives 1e19.
unsigned long long xTickInterval(double xmax);
