// The files that PETSc itself will write for this run, named in its options
// database (after "--", or from PETSC_OPTIONS): every viewer option, such
// as -log_view, -ksp_view or -ksp_monitor, with a file in its value
// ("[type]:file[:format[:mode]]"), and -history. PETSc writes them at its
// own moments, -log_view only when it finalises, after the run's outputs
// are complete; the run compares them with its inputs and outputs first.
// Options that write one file per process under a name with the rank
// appended (-info, -log_trace) are not listed: they cannot be one of the
// run's files.
#pragma once

#include <vector>

#include "report/PathClash.h"

// Collective-free: reads this process's options database. Each file is
// named for the option that writes it ("file of PETSc option -log_view").
std::vector<NamedPath> petscOptionFiles();

// Removes those options from the database, so that PETSc writes none of
// their files: a refused run leaves every file as it was.
void forgetPetscOptionFiles();
