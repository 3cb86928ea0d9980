// Runs the built program as a subprocess and collects its exit status,
// standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs the program with `args` (without the program name) in `cwd`. Extra
// environment settings are given as "NAME=value".
ProgramResult runProgram(const std::string& cwd, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});

}  // namespace testsupport
