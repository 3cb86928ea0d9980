#include "statespace/LoadFailure.h"

#include <cstdio>
#include <new>
#include <unistd.h>

#include "base/RunEnd.h"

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

void fail_corrupt_arm_file(const std::string& where) {
  throw RunEnd(stderr,
               "Error reading state space file (.arm file) possibly due to corruption.\n" + where,
               1);
}

void fail_corrupt_var_file(const std::string& where) {
  throw RunEnd(
      stderr,
      "Error reading performance variable file (.var file) possibly due to corruption.\n" + where,
      1);
}

void fail_missing_row(const std::string& where) {
  throw RunEnd(stdout, "There is a missing row in the matrix.\n", 1, where);
}

void fail_not_regular_file(const std::string& path) {
  throw RunEnd(stderr, "ERROR: " + path + " is not a regular file.\n", 1);
}

void require_plausible_allocation(double bytes) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return;  // unknown: let the allocation decide
  if (bytes > static_cast<double>(pages) * static_cast<double>(page_size)) throw std::bad_alloc();
}
