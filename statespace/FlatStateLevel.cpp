// Building the flat state level from its files, and tearing it down.
#include "statespace/FlatStateLevel.h"

#include <cstdio>
#include <string>

#include "statespace/LoadFailure.h"

FlatStateLevel::FlatStateLevel(const std::string& base) : base_name(base) {
  // Only whether the marker can be opened matters, not what it holds.
  const std::string det = base_name + ".det";
  if (std::FILE* marker = std::fopen(det.c_str(), "r")) {
    std::fclose(marker);
    fail_deterministic_model();
  }
  loadMatrix();
  loadPVValues();
  readPVTypeFile((base_name + ".pvtype").c_str());
}

FlatStateLevel::~FlatStateLevel() {
  // The per-line arrays and the block tables free themselves; the partition
  // copies are plain arrays.
  delete[] minor_partition.boundaries;
  delete[] major_partition.boundaries;
}
