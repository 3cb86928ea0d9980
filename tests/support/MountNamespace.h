// Running a program where one directory is also mounted under a second name
// (a bind mount), in a mount namespace of its own, so that nothing outside
// the test sees the mount. It needs unshare(1) and the right to make a
// mount namespace (root, or a container that allows it).
#pragma once

#include <string>
#include <vector>

#include "support/ProcessRunner.h"

namespace testsupport {

// The words that start `program...` with `directory` also mounted at
// `mount_point` (both absolute, or relative to the program's directory).
inline std::vector<std::string> withBindMount(const std::string& directory,
                                              const std::string& mount_point) {
  return {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
          "mount --make-rprivate / 2>/dev/null; mount --bind \"$1\" \"$2\" || exit 125; "
          "shift 2; exec \"$@\"",
          "sh", directory, mount_point};
}

// Empty when bind mounts can be made here, else why not.
inline std::string bindMountUnavailable(const std::string& scratch_directory) {
  Process probe;
  probe.argv = withBindMount(scratch_directory, scratch_directory);
  probe.argv.push_back("true");
  const ProgramResult result = runProcess(probe);
  if (result.status == 0) return "";
  return "no mount namespace with a bind mount can be made here (unshare -m, mount --bind: "
         "status " + std::to_string(result.status) + ", " + result.err + ")";
}

}  // namespace testsupport
