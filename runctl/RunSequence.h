// The order of a whole run, without the process around it: build the state
// level, let the chosen solver open its files, solve, evaluate, close. Every
// early end is thrown as a RunEnd; the caller writes it and exits. The entry
// point and the whole-run fuzz target share it.
#pragma once

class BaseStateLevel;
class BaseStateLevelSolver;
class CommandLineCheck;

// The objects of one run. After a RunEnd they may still be set: the entry
// point keeps them (their destructors would report a normal end), an
// in-process caller may delete them.
struct RunObjects {
  BaseStateLevel* level = nullptr;
  BaseStateLevelSolver* solver = nullptr;
  // Owns the words it completed (-s dir -> dir/) for as long as argv is read.
  CommandLineCheck* check = nullptr;
};

// Returns the exit status of a run that reached its end.
int runSequence(int argc, char** argv, RunObjects& objects);
