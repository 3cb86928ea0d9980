// Building the flat state level from its files, and tearing it down.
#include "statespace/FlatStateLevel.h"

#include <cstdio>
#include <exception>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>

#include "base/RunEnd.h"
#include "base/WorkerThreads.h"

#include "report/RunProgress.h"
#include "statespace/LoadFailure.h"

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
  // The .var file is read on a second thread while the .arm rows are read;
  // it needs only the number of states from the .arm header. Its failure is
  // reported only after the .arm file has been read whole, so that a run
  // with two bad files names the .arm file, as reading one after the other
  // does. A header whose count of states the .arm file is too short to hold
  // starts no thread: the reward table it would size is never allocated
  // for a file that is refused anyway.
  std::thread reader;
  std::exception_ptr var_failure;
  auto startReader = [&] {
    if (workerThreadCount() <= 1) return;
    try {
      reader = std::thread([this, &var_failure] {
        try {
          loadPVValues();
        } catch (...) {
          var_failure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: the .var file is read afterwards.
    }
  };
  try {
    loadMatrix(startReader);
  } catch (...) {
    if (reader.joinable()) reader.join();
    throw;
  }
  if (!reader.joinable()) {
    loadPVValues();
    return;
  }
  reader.join();
  if (var_failure) std::rethrow_exception(var_failure);
}

FlatStateLevel::~FlatStateLevel() {
  // The per-line arrays and the block tables free themselves; the partition
  // copies are plain arrays.
  delete[] minor_partition.boundaries;
  delete[] major_partition.boundaries;
}
