// Whether rank 0's standard error ends up on a terminal. Under mpirun a
// rank's standard error is a pipe to the launcher, which copies every byte
// to its own standard error unchanged; so the status line goes down that
// pipe, and whether it may is decided by the launcher's standard error.
#pragma once

struct LauncherTerminal {
  bool shown = false;  // the line may go to standard error
  int width_fd = -1;   // where the terminal's width is asked (owned: kept open)
};

// Standard error itself a terminal (a run without mpirun); or, in a
// process that mpirun started, standard error a pipe and the parent
// process's standard error a terminal. Anything else (a file, a pipe to a
// pager, a launcher writing to a file) keeps the line away.
LauncherTerminal findLauncherTerminal();
