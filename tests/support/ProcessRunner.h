// Runs a program as a child process and collects its exit status, standard
// output and standard error: the one fork, exec and wait behind every runner
// of the tests (the solver, the solver on a terminal, the solver under
// mpirun).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  int end_signal = 0;  // the signal that ended the program, if one did
  std::string out;
  std::string err;
};

struct Process {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string cwd;                // empty: the test's own directory
  // "NAME=value" settings over the test's own environment.
  std::vector<std::string> env;
  // What the program reads on standard input; none: /dev/null, so that
  // runs started at once never share the test's own input (a terminal would
  // stop a background job that reads it).
  std::optional<std::string> input;
  // Set: standard output is appended to this file, which stays, and `out`
  // holds the whole file after the run (what it held before included).
  std::string out_file;
  // Standard error on a pseudo-terminal: `err` then holds every byte the
  // terminal received, control sequences included.
  bool err_on_terminal = false;
  // With err_on_terminal: standard output on the same terminal too.
  bool out_on_terminal = false;
  // With err_on_terminal: the terminal's width in columns (0: as openpty
  // makes it, which reports none).
  int terminal_columns = 0;
  // With err_on_terminal: once the terminal has received `signal_after`,
  // the program gets `signal` (once).
  std::string signal_after;
  int signal = 0;
  // Set: the program runs under this address-space limit (RLIMIT_AS, in
  // bytes), set in the child before the exec.
  std::optional<unsigned long long> address_space_limit;
  // Set: the child joins this control group (the group's "cgroup.procs"
  // file) before the exec; a failure to join is exit status 126.
  std::string cgroup_procs;
};

// Throws std::runtime_error when the process cannot be started or waited
// for; a program that cannot be executed exits with status 127.
ProgramResult runProcess(const Process& process);

}  // namespace testsupport
