/*
 * Both runners build the same Process from TARVEX_ISS_PATH, the given words and the directory.
 * They differ only in what they add before runProcess: environment settings, or standard error on
 * a pseudo-terminal.
 */
#include "support/ProgramRun.h"

namespace testsupport {

namespace {

Process program(const std::string& cwd, const std::vector<std::string>& args) {
  Process process;
  process.argv = {TARVEX_ISS_PATH};
  process.argv.insert(process.argv.end(), args.begin(), args.end());
  process.cwd = cwd;
  return process;
}

}  // namespace

ProgramResult runProgram(const std::string& cwd, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
  Process process = program(cwd, args);
  process.env = env;
  return runProcess(process);
}

ProgramResult runProgramOnTerminal(const std::string& cwd, const std::vector<std::string>& args) {
  Process process = program(cwd, args);
  process.err_on_terminal = true;
  return runProcess(process);
}

}  // namespace testsupport
