// Refusing a run whose outputs would overwrite one of its inputs or each
// other: compared as files on disk, not as spellings, so another path or a
// link to the same file is caught too.
#pragma once

#include <string>
#include <vector>

struct NamedPath {
  std::string role;  // what the file is to the run, e.g. "results file"
  std::string path;
};

// Throws a RunEnd (standard error, exit status 1) naming both files when an
// output is the same file as an input or as another output. Existing files
// are compared by device and inode, new ones by the device and inode of
// their directory and their name there (so a bind mount or a link to a
// directory is caught too). Outputs that exist and are not regular files
// (/dev/null, a terminal) may be shared by several outputs.
void refuseClashingPaths(const std::vector<NamedPath>& inputs,
                         const std::vector<NamedPath>& outputs);
