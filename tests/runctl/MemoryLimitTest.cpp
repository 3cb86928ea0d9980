// The limit reader on /proc and control-group files of the test's own: the
// smallest of the memory the system reports available, every control group
// from the process's up to its hierarchy's root, and the address-space
// limit, each in the layouts the kernel and container runtimes give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runctl/MemoryCheck.h"
#include "runctl/MemoryLimit.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::writeFile;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGiB = 1024.0 * kMiB;

// A fake /proc and a fake cgroup tree below one temporary directory.
class FakeSystem {
 public:
  FakeSystem() {
    sources.meminfo = dir.file("meminfo");
    sources.self_cgroup = dir.file("cgroup");
    sources.mountinfo = dir.file("mountinfo");
    sources.self_status = dir.file("status");
  }

  void memAvailable(double bytes) {
    writeFile(sources.meminfo, "MemTotal:       25000000 kB\nMemFree:  100 kB\nMemAvailable:   " +
                                   std::to_string(static_cast<long long>(bytes / 1024)) + " kB\n");
  }
  // A cgroup file `name` of group `group` (relative to the hierarchy `tree`).
  void groupFile(const std::string& tree, const std::string& group, const std::string& name,
                 const std::string& text) {
    const std::string where = dir.file(tree) + group;
    std::filesystem::create_directories(where);
    writeFile(where + "/" + name, text);
  }
  std::string tree(const std::string& name) const { return dir.file(name); }

  testsupport::TempDir dir;
  MemorySources sources;
};

std::string bytes(double value) { return std::to_string(static_cast<long long>(value)); }

TEST(MemoryLimit, SystemAvailableAloneIsTheLimit) {
  FakeSystem fake;
  fake.memAvailable(20 * kGiB);
  const MemoryLimit limit = memoryLimit(fake.sources);
  EXPECT_EQ(limit.source, LimitSource::SystemAvailable);
  EXPECT_DOUBLE_EQ(limit.bytes, 20 * kGiB);
}

TEST(MemoryLimit, NothingReadableLimitsNothing) {
  FakeSystem fake;  // no file exists
  const MemoryLimit limit = memoryLimit(fake.sources);
  EXPECT_EQ(limit.source, LimitSource::None);
  EXPECT_FALSE(limit.bytes < 1e300);
}

// cgroup v2: the group's memory.max less memory.current, the page cache
// charged to it counted as free; a parent's tighter limit binds the child.
TEST(MemoryLimit, ControlGroupV2LimitLessUseLessPageCache) {
  FakeSystem fake;
  fake.memAvailable(20 * kGiB);
  writeFile(fake.sources.mountinfo,
            "25 30 0:22 / /proc rw - proc proc rw\n"
            "30 1 0:26 / " + fake.tree("unified") + " rw,nosuid - cgroup2 cgroup2 rw\n");
  writeFile(fake.sources.self_cgroup, "0::/batch/job7\n");
  fake.groupFile("unified", "/batch/job7", "memory.max", bytes(6 * kGiB) + "\n");
  fake.groupFile("unified", "/batch/job7", "memory.current", bytes(2 * kGiB) + "\n");
  fake.groupFile("unified", "/batch/job7", "memory.stat",
                 "anon 1000\nfile 1\nactive_file " + bytes(512 * kMiB) + "\ninactive_file " +
                     bytes(512 * kMiB) + "\n");
  fake.groupFile("unified", "/batch", "memory.max", "max\n");
  fake.groupFile("unified", "/batch", "memory.current", bytes(9 * kGiB) + "\n");
  MemoryLimit limit = memoryLimit(fake.sources);
  EXPECT_EQ(limit.source, LimitSource::ControlGroup);
  EXPECT_DOUBLE_EQ(limit.bytes, 5 * kGiB);  // 6 - (2 - 1)

  // The parent's limit leaves less room than the child's.
  fake.groupFile("unified", "/batch", "memory.max", bytes(10 * kGiB) + "\n");
  limit = memoryLimit(fake.sources);
  EXPECT_DOUBLE_EQ(limit.bytes, 1 * kGiB);

  // A group that uses more than its limit has no room at all.
  fake.groupFile("unified", "/batch", "memory.max", "max\n");
  fake.groupFile("unified", "/batch/job7", "memory.stat", "anon 1\n");
  fake.groupFile("unified", "/batch/job7", "memory.current", bytes(7 * kGiB) + "\n");
  EXPECT_DOUBLE_EQ(memoryLimit(fake.sources).bytes, 0);
}

// cgroup v1 next to an empty v2 hierarchy (the hybrid layout): the memory
// controller's hierarchy, "no limit" written as a page-rounded 2^63 - 1,
// and the hierarchical page-cache counts.
TEST(MemoryLimit, ControlGroupV1MemoryHierarchy) {
  FakeSystem fake;
  fake.memAvailable(20 * kGiB);
  writeFile(fake.sources.mountinfo,
            "32 23 0:29 / " + fake.tree("cg") + " rw - tmpfs tmpfs rw\n"
            "33 32 0:30 / " + fake.tree("cg") + "/cpu rw - cgroup cgroup rw,cpu\n"
            "36 32 0:33 / " + fake.tree("cg") + "/memory rw - cgroup cgroup rw,memory\n"
            "42 32 0:39 / " + fake.tree("cg") + "/unified rw - cgroup2 cgroup2 rw\n");
  writeFile(fake.sources.self_cgroup, "1:cpu:/\n4:memory:/api/run3\n0::/\n");
  fake.groupFile("cg", "/memory/api/run3", "memory.limit_in_bytes", bytes(3 * kGiB) + "\n");
  fake.groupFile("cg", "/memory/api/run3", "memory.usage_in_bytes", bytes(1 * kGiB) + "\n");
  fake.groupFile("cg", "/memory/api/run3", "memory.stat",
                 "cache 9\ninactive_file 7\ntotal_inactive_file " + bytes(256 * kMiB) +
                     "\ntotal_active_file " + bytes(256 * kMiB) + "\n");
  fake.groupFile("cg", "/memory", "memory.limit_in_bytes", "9223372036854771712\n");
  fake.groupFile("cg", "/memory", "memory.usage_in_bytes", bytes(15 * kGiB) + "\n");
  const MemoryLimit limit = memoryLimit(fake.sources);
  EXPECT_EQ(limit.source, LimitSource::ControlGroup);
  EXPECT_DOUBLE_EQ(limit.bytes, 2.5 * kGiB);
}

// A container mounts its own group as the hierarchy's root: the path that
// /proc/self/cgroup gives is the mounted root itself.
TEST(MemoryLimit, ContainerMountsItsOwnGroupAtTheMountPoint) {
  FakeSystem fake;
  fake.memAvailable(20 * kGiB);
  writeFile(fake.sources.mountinfo,
            "700 690 0:40 /docker/abc " + fake.tree("fs") + " ro - cgroup2 cgroup2 rw\n");
  writeFile(fake.sources.self_cgroup, "0::/docker/abc\n");
  fake.groupFile("fs", "", "memory.max", bytes(4 * kGiB) + "\n");
  fake.groupFile("fs", "", "memory.current", bytes(1 * kGiB) + "\n");
  const MemoryLimit limit = memoryLimit(fake.sources);
  EXPECT_EQ(limit.source, LimitSource::ControlGroup);
  EXPECT_DOUBLE_EQ(limit.bytes, 3 * kGiB);
}

// RLIMIT_AS less the address space already mapped (VmSize); processes that
// share the machine split its memory, each keeps its own address space.
TEST(MemoryLimit, AddressSpaceLimitLessWhatIsMappedAndSharing) {
  FakeSystem fake;
  fake.memAvailable(8 * kGiB);
  writeFile(fake.sources.self_status, "Name:\ttarvex-iss\nVmPeak:\t 999 kB\nVmSize:\t  102400 kB\n");
  fake.sources.address_space_limit = 1 * kGiB;
  MemoryLimit limit = memoryLimit(fake.sources);
  EXPECT_EQ(limit.source, LimitSource::AddressSpace);
  EXPECT_DOUBLE_EQ(limit.bytes, 1 * kGiB - 100 * kMiB);

  fake.sources.address_space_limit = 16 * kGiB;
  limit = memoryLimit(fake.sources, 4);
  EXPECT_EQ(limit.source, LimitSource::SystemAvailable);
  EXPECT_DOUBLE_EQ(limit.bytes, 2 * kGiB);
}

TEST(MemoryCheck, RefusalTextGivesTheFiguresAndTheOverride) {
  const MemoryLimit group{6 * kGiB, LimitSource::ControlGroup};
  EXPECT_FALSE(memoryRefusal("tarvex-iss", 6 * kGiB, group));
  const std::optional<std::string> text = memoryRefusal("tarvex-iss", 13.7 * kGiB, group);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "The solver's memory requirement is more than the available RAM.\n"
            "Either reduce the size of the state space or install more RAM.\n"
            "tarvex-iss: needs about 13.7 GiB; 6.0 GiB available: the memory limit of this "
            "control group (TARVEX_IGNORE_MEMORY_LIMIT=1 runs it all the same)\n");

  const MemoryLimit system{300 * kMiB, LimitSource::SystemAvailable};
  const std::optional<std::string> shared =
      memoryRefusal("tarvex-iss-mpi", 700 * kMiB, system, true, 2);
  ASSERT_TRUE(shared);
  EXPECT_NE(shared->find("tarvex-iss-mpi: needs about 700 MiB per process; 300 MiB per process "
                         "available: the memory the system reports available, shared by 2 "
                         "processes on this machine"),
            std::string::npos);

  for (const char* setting : {"", "0", "yes", "11"}) EXPECT_FALSE(memoryLimitIgnored(setting));
  EXPECT_FALSE(memoryLimitIgnored(nullptr));
  EXPECT_TRUE(memoryLimitIgnored("1"));
}

}  // namespace
