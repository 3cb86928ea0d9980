/*
 * Maps each load failure to its message and its stream. refuseStateSpace passes the writer to
 * endRun, which ends every rank with status 1, and rank 0 prints the message. Some messages go to
 * standard output and others to standard error, each as its case writes it.
 */
#include "mpi/LoadRefusal.h"

#include <cstdio>

#include "mpi/RunStop.h"

namespace {

// Called only from inside the endRun callback, so it runs on the writing rank alone.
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
      std::fputs("Error reading state space file (.arm file) possibly due to corruption.\n",
                 stderr);
      break;
    case kMissingRow:
      std::fputs("There is a missing row in the matrix.\n", stdout);
      break;
    case kVarCorrupt:
      std::fputs(
          "Error reading performance variable file (.var file) possibly due to corruption.\n",
          stderr);
      break;
    // These two cases explain why the file is split at line ends, so the user sees why a continued
    // record is refused.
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
    case kNotRegularFile:
      std::fprintf(stderr, "ERROR: %s is not a regular file.\n", path.c_str());
      break;
    // Success writes nothing; it is listed so that the switch covers every enumerator.
    case kLoadOk:
      break;
  }
}

}  // namespace

void refuseStateSpace(LoadRefusal refusal, const std::string& path) {
  // The lambda captures by reference, which is sound because endRun never returns while refusal
  // and path are still alive.
  endRun(1, [&] { writeRefusal(refusal, path); });
}
