#include "statespace/LoadFailure.h"

#include <cstdio>

#include "runctl/RunEnd.h"

void fail_deterministic_model() {
  throw RunEnd(stdout,
               "Cannot use this solver since deterministic activities exist\n"
               "in the model. Only deterministic steady state solver can be used.\n",
               1);
}

void fail_unreadable_arm_file(const std::string& path) {
  throw RunEnd(stdout, "Error reading file " + path + ".\n", 1);
}

void fail_one_state() {
  throw RunEnd(stderr, "Corrupt state space file or state space has only one state.\n", 1);
}

void fail_corrupt_arm_file() {
  throw RunEnd(stderr, "Error reading state space file (.arm file) possibly due to corruption.\n",
               1);
}

void fail_corrupt_var_file() {
  throw RunEnd(stderr,
               "Error reading performance variable file (.var file) possibly due to corruption.\n",
               1);
}

void fail_missing_row() { throw RunEnd(stdout, "There is a missing row in the matrix.\n", 1); }
