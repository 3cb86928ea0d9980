#include "runctl/MemoryLimit.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// v1 reports "no limit" as a page-rounded 2^63 - 1; anything this large
// limits nothing a run could use.
constexpr double kNoLimitAbove = 1e18;

// The number after "key:" in a /proc file of "key: value kB" lines, in bytes.
std::optional<double> kibibyteField(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() ||
        line[key.size()] != ':') {
      continue;
    }
    std::istringstream fields(line.substr(key.size() + 1));
    double kib = 0;
    if (fields >> kib) return kib * 1024;
    return std::nullopt;
  }
  return std::nullopt;
}

// A control-group file of one number; "max" means none (infinity).
std::optional<double> numberFile(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word)) return std::nullopt;
  if (word == "max") return kInfinity;
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0' || !(value >= 0)) return std::nullopt;
  return value;
}

// The sum of the named "key value" lines of a memory.stat file.
double statSum(const std::string& path, const std::vector<std::string>& keys) {
  std::ifstream in(path);
  std::string key;
  double value = 0;
  double sum = 0;
  while (in >> key >> value) {
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) sum += value;
  }
  return sum;
}

struct Mount {
  std::string root;   // the hierarchy's path that is mounted here
  std::string point;  // where it is mounted
};

std::vector<std::string> splitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

bool listHas(const std::string& comma_list, const std::string& item) {
  std::istringstream in(comma_list);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (part == item) return true;
  }
  return false;
}

// The cgroup2 mount and the v1 mount that holds the memory controller.
void findMounts(const std::string& mountinfo, std::optional<Mount>& v2, std::optional<Mount>& v1) {
  std::ifstream in(mountinfo);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> words = splitWords(line);
    const auto dash = std::find(words.begin(), words.end(), "-");
    if (words.size() < 5 || dash == words.end() || words.end() - dash < 4) continue;
    const std::string& type = dash[1];
    const std::string& options = dash[3];
    if (type == "cgroup2" && !v2) v2 = Mount{words[3], words[4]};
    if (type == "cgroup" && !v1 && listHas(options, "memory")) v1 = Mount{words[3], words[4]};
  }
}

// The process's group in the v2 hierarchy ("0::path") and in the v1
// hierarchy with the memory controller ("N:...,memory,...:path").
void findGroups(const std::string& self_cgroup, std::optional<std::string>& v2,
                std::optional<std::string>& v1) {
  std::ifstream in(self_cgroup);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) v2 = path;
    if (listHas(controllers, "memory")) v1 = path;
  }
}

// The group's directory under the mount: the mounted root is cut off the
// front of the path. A path outside it (a namespace that hides the root)
// is taken from the mount point as it stands.
std::string groupDirectory(const Mount& mount, const std::string& path) {
  std::string relative = path;
  if (mount.root != "/" && path.compare(0, mount.root.size(), mount.root) == 0) {
    relative = path.substr(mount.root.size());
  }
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  if (!relative.empty() && relative.front() != '/') relative.insert(0, "/");
  return mount.point + relative;
}

// Room left in one group: its limit less its use less the page cache
// charged to it; infinity when it has no limit that can be read.
double roomIn(const std::string& directory, const char* limit_file, const char* usage_file,
              const std::vector<std::string>& cache_keys) {
  const std::optional<double> limit = numberFile(directory + "/" + limit_file);
  const std::optional<double> usage = numberFile(directory + "/" + usage_file);
  if (!limit || !usage || *limit >= kNoLimitAbove) return kInfinity;
  const double cache = statSum(directory + "/memory.stat", cache_keys);
  const double used = std::max(0.0, *usage - cache);
  return std::max(0.0, *limit - used);
}

// The smallest room of the process's group and of every group above it up
// to the mount point: a parent's limit binds its children too.
double groupRoom(const Mount& mount, const std::string& path, const char* limit_file,
                 const char* usage_file, const std::vector<std::string>& cache_keys) {
  double room = kInfinity;
  std::string directory = groupDirectory(mount, path);
  for (;;) {
    room = std::min(room, roomIn(directory, limit_file, usage_file, cache_keys));
    const std::size_t slash = directory.find_last_of('/');
    if (directory.size() <= mount.point.size() || slash == std::string::npos ||
        slash < mount.point.size()) {
      break;
    }
    directory.resize(slash);
  }
  return room;
}

double controlGroupRoom(const MemorySources& sources) {
  std::optional<Mount> v2_mount;
  std::optional<Mount> v1_mount;
  findMounts(sources.mountinfo, v2_mount, v1_mount);
  std::optional<std::string> v2_path;
  std::optional<std::string> v1_path;
  findGroups(sources.self_cgroup, v2_path, v1_path);
  double room = kInfinity;
  if (v2_mount && v2_path) {
    room = std::min(room, groupRoom(*v2_mount, *v2_path, "memory.max", "memory.current",
                                    {"active_file", "inactive_file"}));
  }
  if (v1_mount && v1_path) {
    room = std::min(room, groupRoom(*v1_mount, *v1_path, "memory.limit_in_bytes",
                                    "memory.usage_in_bytes",
                                    {"total_active_file", "total_inactive_file"}));
  }
  return room;
}

void lowerTo(MemoryLimit& limit, double bytes, LimitSource source) {
  if (bytes < limit.bytes) limit = MemoryLimit{bytes, source};
}

}  // namespace

MemorySources processMemorySources() {
  MemorySources sources;
  struct rlimit address_space;
  if (getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur != RLIM_INFINITY) {
    sources.address_space_limit = static_cast<double>(address_space.rlim_cur);
  }
  return sources;
}

MemoryLimit memoryLimit(const MemorySources& sources, int sharing) {
  const double share = sharing > 1 ? sharing : 1;
  MemoryLimit limit;
  if (const std::optional<double> available = kibibyteField(sources.meminfo, "MemAvailable")) {
    lowerTo(limit, *available / share, LimitSource::SystemAvailable);
  }
  lowerTo(limit, controlGroupRoom(sources) / share, LimitSource::ControlGroup);
  if (sources.address_space_limit < kInfinity) {
    const double mapped = kibibyteField(sources.self_status, "VmSize").value_or(0);
    lowerTo(limit, std::max(0.0, sources.address_space_limit - mapped), LimitSource::AddressSpace);
  }
  return limit;
}

std::string limitSourceText(LimitSource source) {
  switch (source) {
    case LimitSource::SystemAvailable:
      return "the memory the system reports available";
    case LimitSource::ControlGroup:
      return "the memory limit of this control group";
    case LimitSource::AddressSpace:
      return "the address-space limit of this process (ulimit -v)";
    case LimitSource::None:
      break;
  }
  return "no limit";
}
