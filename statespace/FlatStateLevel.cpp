// Building the flat state level from its files, and tearing it down.
#include "statespace/FlatStateLevel.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "base/RunEnd.h"

#include "report/RunProgress.h"
#include "statespace/LoadFailure.h"
#include "statespace/LoadPieces.h"

namespace {

// Bytes of a regular file, 0 when it is none (its size says nothing then).
long long regularFileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
}

}  // namespace

FlatStateLevel::FlatStateLevel(const std::string& base) : base_name(base) {
  // Only whether the marker exists matters, not what it holds; it is never
  // opened (a pipe there would block the run).
  const std::string det = base_name + ".det";
  struct stat info;
  if (stat(det.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) failLoad(LoadFailure::NotRegularFile, det);
    failLoad(LoadFailure::DeterministicModel);
  }
  loadMatrixAndPVValues();
  // The type file's complaints go to standard error, clear of the line.
  runProgress().clear();
  if (!readPVTypeFileIfPresent(base_name + ".pvtype")) throw RunEnd(stderr, pv_type_failure, 1);
}

void FlatStateLevel::loadMatrixAndPVValues() {
  runProgress().expectBytes(regularFileSize(base_name + ".arm") +
                            regularFileSize(base_name + ".var"));
  // With more than one worker both files are read in pieces on all of them
  // (FlatPiecewiseLoad.cpp); one worker reads one file after the other.
  if (load_pieces::workers() > 1) {
    loadPiecewise();
    return;
  }
  loadMatrix([] {});
  loadPVValues();
}

FlatStateLevel::~FlatStateLevel() {
  // The per-line arrays and the block tables free themselves; the partition
  // copies are plain arrays.
  delete[] minor_partition.boundaries;
  delete[] major_partition.boundaries;
}
