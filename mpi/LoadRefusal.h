// The ways loading the state-space files can fail, in the order in which the
// loader meets them, and the message each one gives. Ranks agree on the first
// failure (RunStop.h) before rank 0 reports it.
#pragma once

#include <string>

enum LoadRefusal : int {
  kLoadOk = 0,
  kDeterministicModel,
  kArmNotOpened,
  kOneState,
  kArmCorrupt,
  kMissingRow,
  kArmRecordSplit,  // a row record continues on the next line
  kVarCorrupt,
  kVarRecordSplit,  // a PV record continues on the next line
  kNotRegularFile,  // a pipe, a directory or a device where a file belongs
};

// Ends the run on every rank with exit status 1; rank 0 writes the message
// for `refusal`, naming `path` where the message does.
[[noreturn]] void refuseStateSpace(LoadRefusal refusal, const std::string& path);
