// Helpers for the state-space tests: the files of a small state space, and
// running code that changes the process itself in a forked child whose exit
// status and output streams are captured.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/Files.h"
#include "support/TempDir.h"

// The files of one small state space, named base + suffix.
struct StateSpaceFiles {
  std::string arm;
  std::string var;
  std::string pvtype;  // empty: no .pvtype file

  // Writes the files as dir/name.* and returns the base name.
  std::string writeTo(const testsupport::TempDir& dir, const std::string& name = "model") const {
    testsupport::writeFile(dir.file(name + ".arm"), arm);
    testsupport::writeFile(dir.file(name + ".var"), var);
    if (!pvtype.empty()) testsupport::writeFile(dir.file(name + ".pvtype"), pvtype);
    return dir.file(name);
  }
};

// The three-state chain: rows 1: (2, 0.5), (3, 1.25); 2: (1, 2.0);
// 3: (1, 4.0), (2, 1.0); starts in state 1.
inline const char* kThreeStateArm = "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 2 1.0 0\n";
inline const char* kTwoPVVar = "A B 1 0.5 1.5 2.0 3.0 2 0 0 0 0\n";
inline const char* kTwoPVType =
    "Version:1\nNumPV:2\nName:A\nType:3\nNumTimes:0\nName:B\nType:3\nNumTimes:0\n";

struct ChildOutcome {
  int exit_status = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

inline std::string slurp(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char block[4096];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) != 0) text.append(block, got);
  return text;
}

// Runs `body` in a forked child with standard output and standard error
// sent to files; a body that returns counts as exit status 0.
inline ChildOutcome runInChild(const std::function<void()>& body) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    body();
    std::exit(0);
  }
  ChildOutcome outcome;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  outcome.out = slurp(out);
  outcome.err = slurp(err);
  std::fclose(out);
  std::fclose(err);
  return outcome;
}
