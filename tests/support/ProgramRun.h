// Runs tarvex-iss as a subprocess and collects its exit status, standard
// output and standard error.
#pragma once

#include <string>
#include <vector>

#include "support/ProcessRunner.h"

namespace testsupport {

// Runs the program with `args` (without the program name) in `cwd`. Extra
// environment settings are given as "NAME=value".
ProgramResult runProgram(const std::string& cwd, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});

// Runs the program with its standard error on a pseudo-terminal (standard
// output still to a file) and returns, in `err`, every byte the terminal
// received, control sequences included.
ProgramResult runProgramOnTerminal(const std::string& cwd, const std::vector<std::string>& args);

}  // namespace testsupport
