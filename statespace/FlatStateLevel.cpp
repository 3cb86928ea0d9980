// Building the flat state level from its files, and tearing it down.
#include "statespace/FlatStateLevel.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "runctl/RunEnd.h"

#include "statespace/LoadFailure.h"

FlatStateLevel::FlatStateLevel(const std::string& base) : base_name(base) {
  // Only whether the marker exists matters, not what it holds; it is never
  // opened (a pipe there would block the run).
  const std::string det = base_name + ".det";
  struct stat info;
  if (stat(det.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) fail_not_regular_file(det);
    fail_deterministic_model();
  }
  loadMatrix();
  loadPVValues();
  // A missing type file leaves every PV without a type code (the results say
  // that none was evaluated); one that exists must be read completely.
  const std::string pvtype = base_name + ".pvtype";
  if (stat(pvtype.c_str(), &info) != 0 && errno == ENOENT) {
    readPVTypeFile(pvtype.c_str());
  } else if (!readPVTypeFile(pvtype.c_str())) {
    throw RunEnd(stderr, pv_type_failure, 1);
  }
}

FlatStateLevel::~FlatStateLevel() {
  // The per-line arrays and the block tables free themselves; the partition
  // copies are plain arrays.
  delete[] minor_partition.boundaries;
  delete[] major_partition.boundaries;
}
