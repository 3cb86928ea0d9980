#include "report/FileTakeOver.h"

#include <unistd.h>

namespace {

mode_t creationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void takeOverFile(int fd, const struct stat* previous) {
  if (previous == nullptr) {
    fchmod(fd, creationMode());
    return;
  }
  if (fchown(fd, previous->st_uid, previous->st_gid) != 0) {
    // Not ours to give away: the file stays ours, as any new one would.
  }
  fchmod(fd, previous->st_mode & 0777);
}
