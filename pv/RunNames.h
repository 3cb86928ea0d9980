// The names of a run that the evaluation prints and builds file names
// from, handed over by the solver that ran it.
#pragma once

#include <string>

struct RunNames {
  std::string project;                // -P, in every plot file
  std::string study;                  // -S, in every plot file
  std::string experiment;             // -E, first part of a plot-file name
  std::string solver;                 // "sor", "jacobi", ...: second part of it
  std::string solver_directory;       // -s, put before plot-file names unchanged
  std::string state_space_directory;  // -G, names the type file in a note
};
