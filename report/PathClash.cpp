#include "report/PathClash.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "report/LinkTarget.h"
#include "base/RunEnd.h"

namespace {

struct FileIdentity {
  bool exists = false;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  // A file that does not exist yet: the directory it will be made in, by
  // device and inode, and its name there. Two spellings of one directory (a
  // bind mount, a link to it, "a/../a") then still compare equal, which the
  // text of a resolved path would not.
  bool directory_known = false;
  std::string name;
  std::string resolved;  // when even the directory does not exist
};

FileIdentity identify(const std::string& path) {
  FileIdentity id;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    id.exists = true;
    id.regular = S_ISREG(info.st_mode);
    id.device = info.st_dev;
    id.inode = info.st_ino;
    return id;
  }
  // A link to a file not yet made is where that file will be written (the
  // staged outputs and a plain open both follow it); compare that place.
  std::string followed = followOutputLinks(path);
  if (followed.empty()) followed = path;
  const std::filesystem::path place(followed);
  const std::filesystem::path directory =
      place.has_parent_path() ? place.parent_path() : std::filesystem::path(".");
  if (stat(directory.c_str(), &info) == 0) {
    id.directory_known = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.name = place.filename().string();
    return id;
  }
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(followed, error);
  if (error) resolved = std::filesystem::absolute(followed, error).lexically_normal();
  id.resolved = resolved.string();
  return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists || a.directory_known != b.directory_known) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  if (a.directory_known) {
    return a.device == b.device && a.inode == b.inode && a.name == b.name;
  }
  return a.resolved == b.resolved;
}

[[noreturn]] void refuse(const NamedPath& output, const NamedPath& other) {
  throw RunEnd(stderr,
               "ERROR: the " + output.role + " " + output.path + " is the same file as the " +
                   other.role + " " + other.path + "; nothing was written.\n",
               1);
}

}  // namespace

void refuseClashingPaths(const std::vector<NamedPath>& inputs,
                         const std::vector<NamedPath>& outputs) {
  std::vector<FileIdentity> input_ids;
  for (const NamedPath& in : inputs) input_ids.push_back(identify(in.path));
  std::vector<FileIdentity> output_ids;
  for (const NamedPath& out : outputs) output_ids.push_back(identify(out.path));

  for (std::size_t o = 0; o < outputs.size(); ++o) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (sameFile(output_ids[o], input_ids[i])) refuse(outputs[o], inputs[i]);
    }
    const bool shareable = output_ids[o].exists && !output_ids[o].regular;
    if (shareable) continue;
    for (std::size_t p = 0; p < o; ++p) {
      if (sameFile(output_ids[o], output_ids[p])) refuse(outputs[o], outputs[p]);
    }
  }
}
