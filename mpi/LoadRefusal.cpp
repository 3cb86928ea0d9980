#include "mpi/LoadRefusal.h"

#include <cstdio>

#include "mpi/RunStop.h"
#include "statespace/LoadFailure.h"

namespace {

void writeRefusal(LoadRefusal refusal, const std::string& path) {
  switch (refusal) {
    case kDeterministicModel:
      std::fputs("Cannot use this solver since deterministic activities exist\n", stdout);
      std::fputs("in the model. Only deterministic steady state solver can be used.\n", stdout);
      break;
    case kArmNotOpened:
      std::printf("Error reading file %s.\n", path.c_str());
      break;
    case kOneState:
      std::fputs("Corrupt state space file or state space has only one state.\n", stderr);
      break;
    case kArmCorrupt:
      fail_corrupt_arm_file();
    case kMissingRow:
      fail_missing_row();
    case kVarCorrupt:
      fail_corrupt_var_file();
    case kArmRecordSplit:
      std::fprintf(stderr,
                   "The state space file %s has a row record that continues on the next line.\n"
                   "tarvex-iss-mpi splits the file between processes at line ends and needs "
                   "every line to start with a row record.\n",
                   path.c_str());
      break;
    case kVarRecordSplit:
      std::fprintf(stderr,
                   "The performance variable file %s has a record that continues on the next "
                   "line.\ntarvex-iss-mpi splits the file between processes at line ends and "
                   "needs every line to start with a record.\n",
                   path.c_str());
      break;
    case kLoadOk:
      break;
  }
}

}  // namespace

void refuseStateSpace(LoadRefusal refusal, const std::string& path) {
  endRun(1, [&] { writeRefusal(refusal, path); });
}
