#include "bench/GeneratedChain.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

// splitmix64: a fixed seed gives the same chain on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File create(const std::string& path) {
  File f(std::fopen(path.c_str(), "w"));
  if (!f) throw std::runtime_error("cannot write " + path);
  std::setvbuf(f.get(), nullptr, _IOFBF, 1 << 20);
  return f;
}

// Value of PV j in state s: an integer in 0..j+1, so PV j has at most j + 2
// distinct values.
int pvValue(int j, int s) {
  const std::uint64_t h = (static_cast<std::uint64_t>(s) * 2654435761u) ^ (static_cast<std::uint64_t>(j) * 40503u);
  return static_cast<int>((h >> 7) % static_cast<std::uint64_t>(j + 2));
}

// The queue capacities of an n-state tandem: rows * cols = n, cols the
// largest divisor of n not above its square root.
void tandemShape(int n, int& rows, int& cols) {
  cols = 1;
  for (int c = 1; static_cast<long long>(c) * c <= n; ++c) {
    if (n % c == 0) cols = c;
  }
  rows = n / cols;
}

void writeTandemArm(std::FILE* arm, int n) {
  int rows = 0;
  int cols = 0;
  tandemShape(n, rows, cols);
  std::fprintf(arm, "1 %d\n", n);
  Random random(20261212);
  const double arrival = 1.0;
  const double move = 1.5;
  const double serve = 1.25;
  for (int a = 0; a < rows; ++a) {
    for (int b = 0; b < cols; ++b) {
      const int s = a * cols + b;
      std::fprintf(arm, "%d", s + 1);
      const double jitter = 0.5 * random.unit();
      if (a + 1 < rows) std::fprintf(arm, " %d %.4f", s + cols + 1, arrival + jitter);
      if (a > 0) {
        const int to = b + 1 < cols ? s - cols + 1 : s - cols;
        std::fprintf(arm, " %d %.4f", to + 1, move + jitter);
      }
      if (b > 0) std::fprintf(arm, " %d %.4f", s, serve + jitter);
      std::fputs(" 0\n", arm);
    }
  }
}

}  // namespace

void GeneratedChain::write(const std::string& directory, const std::string& experiment, int n,
                           Family family) {
  const std::string base = directory + experiment;
  if (family == Family::Tandem) {
    File arm = create(base + ".arm");
    writeTandemArm(arm.get(), n);
  } else {
    File arm = create(base + ".arm");
    std::fprintf(arm.get(), "1 %d\n", n);
    Random random(20261211);
    for (int i = 0; i < n; ++i) {
      std::fprintf(arm.get(), "%d %d %.6g", i + 1, (i + 1) % n + 1, 0.5 + 2.5 * random.unit());
      for (int k = 0; k < kRandomTargets; ++k) {
        // Any state but i itself.
        int target = static_cast<int>(random.next() % static_cast<std::uint64_t>(n - 1));
        if (target >= i) ++target;
        std::fprintf(arm.get(), " %d %.6g", target + 1, 0.5 + 2.5 * random.unit());
      }
      std::fputs(" 0\n", arm.get());
    }
  }
  {
    File var = create(base + ".var");
    for (int j = 0; j < kPVs; ++j) std::fprintf(var.get(), "PV%d ", j);
    std::fputc('\n', var.get());
    for (int s = 0; s < n; ++s) {
      std::fprintf(var.get(), "%d", s + 1);
      for (int j = 0; j < kPVs; ++j) std::fprintf(var.get(), " 0 %d", pvValue(j, s));
      std::fputc('\n', var.get());
    }
  }
  {
    File types = create(base + ".pvtype");
    std::fprintf(types.get(), "Version:1\nNumPV:%d\n", kPVs);
    for (int j = 0; j < kPVs; ++j) std::fprintf(types.get(), "Name:PV%d\nType:3\nNumTimes:0\n", j);
  }
}

GeneratedChain::GeneratedChain(int states, Family family) : state_count(states) {
  std::string pattern = (std::filesystem::temp_directory_path() / "generated-chain-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  dir = pattern + "/";
  write(dir, kExperiment, states, family);
  if (family == Family::Random) {
    entry_count = static_cast<long long>(states) * (1 + kRandomTargets);
  } else {
    int rows = 0;
    int cols = 0;
    tandemShape(states, rows, cols);
    // Arrivals leave every row but the last, moves every row but the first,
    // services every column but the first.
    entry_count = 2LL * (rows - 1) * cols + static_cast<long long>(rows) * (cols - 1);
  }
}

GeneratedChain::~GeneratedChain() {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
