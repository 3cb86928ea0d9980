/*
 * Each failure of block access ends the run by throwing a RunEnd with its message, its stream and
 * exit status 1; only the access to an unbuilt block reports on stdout, the others on stderr.
 */
#include "statespace/BlockAccessFailure.h"

#include <cstdio>
#include <string>

#include "base/RunEnd.h"

void fail_block_access() {
  throw RunEnd(stdout,
               "There has been an access to a block for which the optimized data structure has "
               "not been computed.\n",
               1);
}

void fail_block_rebuild() {
  throw RunEnd(stderr, "The block storage has already been built; it cannot be built again.\n", 1);
}

void fail_line_access() {
  throw RunEnd(stderr, "Line access is not available after the block storage has been built.\n", 1);
}

// The refused count goes into the message as given, so a zero or negative request shows its own
// value.
void fail_block_count(int requested_blocks) {
  throw RunEnd(
      stderr,
      "A partition needs at least one block, not " + std::to_string(requested_blocks) + ".\n", 1);
}
