// How much more memory this process may take before something stops it:
// the kernel's out-of-memory killer (the system as a whole, or the control
// group's limit, which kills without a word) or a failing allocation (the
// address-space limit). Read before a run's first large allocation, so that
// a run that cannot fit is refused with figures instead of being killed.
#pragma once

#include <limits>
#include <string>

// Where the figures are read from. The defaults are the running process's;
// the tests point them at files of their own.
struct MemorySources {
  std::string meminfo = "/proc/meminfo";
  std::string self_cgroup = "/proc/self/cgroup";
  std::string mountinfo = "/proc/self/mountinfo";
  std::string self_status = "/proc/self/status";  // VmSize: the address space in use
  // The soft address-space limit in bytes; infinity when there is none.
  double address_space_limit = std::numeric_limits<double>::infinity();
};

// The process's own sources, with its RLIMIT_AS.
MemorySources processMemorySources();

enum class LimitSource {
  None,             // nothing limits the run that could be read
  SystemAvailable,  // MemAvailable of /proc/meminfo
  ControlGroup,     // a memory control group's limit less its use
  AddressSpace,     // RLIMIT_AS less the address space already in use
};

struct MemoryLimit {
  double bytes = std::numeric_limits<double>::infinity();
  LimitSource source = LimitSource::None;
};

// The smallest of: the memory the system reports available; for every
// memory control group from the process's own up to the root of its
// hierarchy (v2 memory.max, v1 memory.limit_in_bytes), the limit less the
// use (memory.current, memory.usage_in_bytes) less the page cache charged
// to it, which the kernel reclaims before it kills; and the address-space
// limit less what is mapped. Figures that cannot be read limit nothing.
// `sharing` processes of one job on this machine split the first two
// evenly (the address-space limit is each process's own).
MemoryLimit memoryLimit(const MemorySources& sources, int sharing = 1);

// What the limit is, for the message that refuses a run: "the memory the
// system reports available", "the memory limit of this control group", ...
std::string limitSourceText(LimitSource source);
