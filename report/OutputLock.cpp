#include "report/OutputLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/RunEnd.h"

namespace {

// Descriptors that hold a lock, by the path they were taken for; kept open
// until the process ends, which releases them.
std::map<std::string, int>& lockedInPlace() {
  static std::map<std::string, int> descriptors;
  return descriptors;
}

[[noreturn]] void refuseHeld(const NamedPath& output) {
  throw RunEnd(stderr,
               "ERROR: the " + output.role + " " + output.path +
                   " is being written by another run; nothing was written.\n",
               1);
}

// True when another process holds the lock; the descriptor is kept either way.
bool heldElsewhere(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return false;
  return errno == EWOULDBLOCK;
}

bool isRegularOrMissing(const std::string& path, bool& exists) {
  struct stat info;
  exists = stat(path.c_str(), &info) == 0;
  return !exists || S_ISREG(info.st_mode);
}

}  // namespace

void lockRunOutputs(const std::vector<NamedPath>& outputs,
                    const std::vector<std::string>& written_in_place) {
  // Files that exist first, read-only, so that a refusal creates nothing.
  for (const NamedPath& output : outputs) {
    const bool in_place = std::find(written_in_place.begin(), written_in_place.end(),
                                    output.path) != written_in_place.end();
    bool exists = false;
    if (in_place || !isRegularOrMissing(output.path, exists) || !exists) continue;
    const int fd = open(output.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) continue;
    if (heldElsewhere(fd)) refuseHeld(output);
  }
  std::vector<std::string> created;
  for (const NamedPath& output : outputs) {
    if (std::find(written_in_place.begin(), written_in_place.end(), output.path) ==
        written_in_place.end()) {
      continue;
    }
    bool exists = false;
    if (!isRegularOrMissing(output.path, exists) || lockedInPlace().count(output.path) != 0) {
      continue;
    }
    constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
    // Created here only when this run made it (exclusively): only then may
    // a refusal remove it again.
    int fd = exists ? -1 : open(output.path.c_str(), kFlags | O_EXCL, 0666);
    if (fd >= 0) {
      created.push_back(output.path);
    } else {
      fd = open(output.path.c_str(), kFlags, 0666);
    }
    if (fd < 0) continue;  // the open for writing reports it
    if (heldElsewhere(fd)) {
      close(fd);
      // What this run created for its own lock goes again.
      for (const std::string& path : created) unlink(path.c_str());
      refuseHeld(output);
    }
    lockedInPlace()[output.path] = fd;
  }
}

FILE* openLockedOutput(const char* path) {
  const auto found = lockedInPlace().find(path);
  if (found == lockedInPlace().end()) return std::fopen(path, "w");
  const int fd = found->second;
  if (ftruncate(fd, 0) != 0) return nullptr;
  FILE* file = fdopen(fd, "w");
  if (file != nullptr) lockedInPlace().erase(found);  // the stream owns it now
  return file;
}
