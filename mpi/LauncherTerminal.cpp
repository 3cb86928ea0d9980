/*
 * Decides whether the status line may be shown: first from standard error itself, then, in a
 * launched process, from the parent's standard error reached through /proc, whose descriptor stays
 * open for width queries.
 */
#include "mpi/LauncherTerminal.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

LauncherTerminal findLauncherTerminal() {
  LauncherTerminal found;
  if (isatty(STDERR_FILENO) != 0) {
    found.shown = true;
    return found;
  }
  // Only a process the launcher started has the launcher as its parent.
  if (std::getenv("OMPI_COMM_WORLD_SIZE") == nullptr && std::getenv("PMIX_RANK") == nullptr) {
    return found;
  }
  struct stat info;
  if (fstat(STDERR_FILENO, &info) != 0 || !S_ISFIFO(info.st_mode)) return found;
  const std::string parent_err = "/proc/" + std::to_string(getppid()) + "/fd/2";
  // O_NOCTTY keeps the terminal from becoming the controlling terminal, and O_CLOEXEC keeps the
  // descriptor out of executed programs.
  const int fd = open(parent_err.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return found;
  if (isatty(fd) == 0) {
    close(fd);
    return found;
  }
  found.shown = true;
  found.width_fd = fd;
  return found;
}
