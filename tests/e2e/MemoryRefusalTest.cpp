// A run whose chain cannot fit is refused before it is loaded: the
// out-of-memory message, one line with the figures and what limits the run,
// exit status 1, and the solver directory exactly as it was. The limits are
// real ones: the memory the system reports available, the address-space
// limit set in the child (not under AddressSanitizer, which cannot start
// under one), and a memory control group where the system delegates one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProcessRunner.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::writeFile;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr char kOutOfMemory[] =
    "The solver's memory requirement is more than the available RAM.\n"
    "Either reduce the size of the state space or install more RAM.\n";

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";

const std::string kFiguresLine =
    "tarvex-iss: needs about [0-9.]+ (GiB|MiB); [0-9.]+ (GiB|MiB) available: ";
const std::string kOverrideNote = " \\(TARVEX_IGNORE_MEMORY_LIMIT=1 runs it all the same\\)\n";

// A ring of `states` states whose reward table alone takes at least one
// byte per state and variable, its smallest form: `variables` names and no
// records (every value 0).
void writeWideChain(const std::string& base, int states, int variables) {
  std::ostringstream arm;
  arm << "1 " << states << "\n";
  for (int s = 1; s <= states; ++s) arm << s << ' ' << (s % states) + 1 << " 1.0 0\n";
  writeFile(base + ".arm", arm.str());
  std::ostringstream var;
  for (int v = 0; v < variables; ++v) var << "v" << v << (v % 16 == 15 ? '\n' : ' ');
  var << '\n';
  writeFile(base + ".var", var.str());
  // No type file: the run is refused before one would be read.
}

// Every file below `root` with its bytes.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    files[name] = entry.is_regular_file() ? readFile(entry.path().string()) : "(directory)";
  }
  return files;
}

struct Workspace {
  Workspace() {
    fs::create_directories(dir.file("ss"));
    fs::create_directories(dir.file("out"));
    // The previous run's results, which a refused run must leave as they are.
    writeFile(dir.file("out/results.txt"), "previous results\n");
    writeFile(dir.file("out/results.csv"), "previous,csv\n");
  }
  std::vector<std::string> args(const std::string& experiment) const {
    return {"-P", "p", "-S", "s", "-E", experiment, "-G", dir.file("ss") + "/",
            "-s", dir.file("out") + "/", "-o", dir.file("out/results.txt")};
  }
  testsupport::Process process(const std::string& experiment,
                               const std::string& program = TARVEX_ISS_PATH) const {
    testsupport::Process p;
    p.argv = {program};
    for (const std::string& a : args(experiment)) p.argv.push_back(a);
    p.cwd = dir.path();
    return p;
  }
  testsupport::TempDir dir;
};

void expectRefusal(const ProgramResult& r, const std::string& source) {
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(r.err.compare(0, sizeof kOutOfMemory - 1, kOutOfMemory), 0) << r.err;
  const std::string figures = r.err.substr(sizeof kOutOfMemory - 1);
  EXPECT_TRUE(std::regex_match(figures, std::regex(kFiguresLine + source + kOverrideNote)))
      << figures;
}

// 200,000 states with enough variables for a reward table of four times
// the machine's memory at one byte per state and variable (at least 56 GiB).
int variablesBeyondMemory(int states) {
  const double memory = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
  return std::max(300000, static_cast<int>(4.0 * memory / states));
}

TEST(MemoryRefusal, MoreThanTheSystemHasIsRefusedBeforeLoading) {
  Workspace work;
  writeWideChain(work.dir.file("ss/wide"), 200000, variablesBeyondMemory(200000));
  const auto before = snapshot(work.dir.path());
  const ProgramResult r = testsupport::runProgram(work.dir.path(), work.args("wide"));
  expectRefusal(r, "the memory the system reports available");
  EXPECT_EQ(snapshot(work.dir.path()), before);
}

// The override lets the run start: the reward table is then refused as it
// always was, by the allocation itself, with the message alone.
TEST(MemoryRefusal, OverrideLeavesItToTheAllocation) {
  Workspace work;
  writeWideChain(work.dir.file("ss/wide"), 200000, variablesBeyondMemory(200000));
  const auto before = snapshot(work.dir.path());
  const ProgramResult r = testsupport::runProgram(work.dir.path(), work.args("wide"),
                                                  {"TARVEX_IGNORE_MEMORY_LIMIT=1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kOutOfMemory);
  EXPECT_EQ(snapshot(work.dir.path()), before);
}

// Under ulimit -v 1 GiB: a chain of about 1.5 GiB is refused with the
// address-space limit named, and the small three-state chain runs.
TEST(MemoryRefusal, AddressSpaceLimitRefusesWhatExceedsItAndRunsWhatFits) {
  // AddressSanitizer reserves its shadow memory at start and cannot run
  // under an address-space limit: a sanitized suite runs the program of an
  // unsanitized build instead (scripts/test.sh builds one and names it).
  std::string program = TARVEX_ISS_PATH;
  if (kAddressSanitizer) {
    const char* plain = std::getenv("TARVEX_UNSANITIZED_ISS");
    if (plain == nullptr || access(plain, X_OK) != 0) {
      GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit, and "
                      "TARVEX_UNSANITIZED_ISS names no unsanitized tarvex-iss";
    }
    program = plain;
  }
  Workspace work;
  writeWideChain(work.dir.file("ss/wide"), 100000, 16000);
  testsupport::Process refused = work.process("wide", program);
  refused.address_space_limit = 1ULL << 30;
  const auto before = snapshot(work.dir.path());
  expectRefusal(testsupport::runProcess(refused),
                "the address-space limit of this process \\(ulimit -v\\)");
  EXPECT_EQ(snapshot(work.dir.path()), before);

  for (const char* suffix : {".arm", ".var", ".pvtype"}) {
    fs::copy_file(kFixtures + "three" + suffix, work.dir.file("ss/three") + suffix);
  }
  testsupport::Process fits = work.process("three", program);
  fits.address_space_limit = 1ULL << 30;
  const ProgramResult r = testsupport::runProcess(fits);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readFile(work.dir.file("out/results.txt")).find("Solution converged"),
            std::string::npos);
}

bool fileReadable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// Where the root of a control-group hierarchy of file system type `type`
// is mounted ("" if nowhere); with `controller`, only a hierarchy that
// holds that controller (cgroup v1 mounts one per controller).
std::string cgroupMountPoint(const std::string& type, const std::string& controller) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  std::string point;
  while (std::getline(mounts, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string word;
    while (words >> word) w.push_back(word);
    // mount id, parent, device, root, mount point, ... "-", type, source, options
    for (std::size_t k = 5; k + 3 < w.size(); ++k) {
      if (w[k] != "-" || w[k + 1] != type || w[3] != "/") continue;
      if (controller.empty() ||
          ("," + w[k + 3] + ",").find("," + controller + ",") != std::string::npos) {
        point = w[4];
      }
    }
  }
  return point;
}

// A cgroup v2 directory below which a group with a memory limit can be
// made: the process's own group or its parent (a group with processes of
// its own cannot pass controllers on), where the memory controller is
// delegated and the directory writable. Otherwise empty, the reason in `why`.
std::string delegatedGroup(std::string& why) {
  std::ifstream self("/proc/self/cgroup");
  std::string line;
  std::string path;
  while (std::getline(self, line)) {
    if (line.compare(0, 3, "0::") == 0) path = line.substr(3);
  }
  const std::string point = cgroupMountPoint("cgroup2", "");
  if (path.empty() || point.empty()) {
    why = "no cgroup v2 hierarchy here";
    return {};
  }
  std::string group = point + (path == "/" ? "" : path);
  for (int level = 0; level < 2; ++level) {
    const std::string control = group + "/cgroup.subtree_control";
    if (fileReadable(control) && readFile(control).find("memory") != std::string::npos &&
        access(group.c_str(), W_OK) == 0) {
      return group;
    }
    if (group.size() <= point.size()) break;
    group = group.substr(0, group.find_last_of('/'));
  }
  why = "the memory controller of cgroup v2 is not delegated to this process's group or its "
        "parent below " + point;
  return {};
}

// The process's own group in a cgroup v1 memory hierarchy, when its
// directory can be written (as root, where the memory controller is on v1).
// Otherwise empty, the reason appended to `why`.
std::string writableMemoryGroupV1(std::string& why) {
  std::ifstream self("/proc/self/cgroup");
  std::string line;
  std::string path;
  while (std::getline(self, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::istringstream controllers(line.substr(first + 1, second - first - 1));
    std::string controller;
    while (std::getline(controllers, controller, ',')) {
      if (controller == "memory") path = line.substr(second + 1);
    }
  }
  const std::string point = cgroupMountPoint("cgroup", "memory");
  const std::string group = point + (path == "/" ? "" : path);
  if (path.empty() || point.empty() || access(group.c_str(), W_OK) != 0) {
    why += "; no writable cgroup v1 memory group either";
    return {};
  }
  return group;
}

TEST(MemoryRefusal, ControlGroupLimitRefusesWhatExceedsIt) {
  std::string why;
  std::string parent = delegatedGroup(why);
  const bool v2 = !parent.empty();
  if (!v2) parent = writableMemoryGroupV1(why);
  if (parent.empty()) GTEST_SKIP() << "no memory control group to be made: " << why;
  const std::string group = parent + "/tarvex-memory-test-" + std::to_string(getpid());
  if (!fs::create_directory(group)) GTEST_SKIP() << "cannot make " << group;
  struct Remove {
    std::string path;
    ~Remove() { rmdir(path.c_str()); }
  } remove{group};
  writeFile(group + (v2 ? "/memory.max" : "/memory.limit_in_bytes"),
            std::to_string(256 << 20) + "\n");

  Workspace work;
  writeWideChain(work.dir.file("ss/wide"), 100000, 6400);  // about 610 MiB
  testsupport::Process run = work.process("wide");
  run.cgroup_procs = group + "/cgroup.procs";
  const auto before = snapshot(work.dir.path());
  const ProgramResult r = testsupport::runProcess(run);
  ASSERT_NE(r.status, 126) << "the child could not join " << group;
  expectRefusal(r, "the memory limit of this control group");
  EXPECT_EQ(snapshot(work.dir.path()), before);
}

}  // namespace
