// Loading and switching the generated one-million-state chain, and the
// column and all-entries walks the solvers make over it. Each run reports
// the process's peak resident set next to the matrix's own size (12 bytes
// per entry plus 20 bytes per line) and the PV values (16 bytes per state
// and PV).
//
// The .arm load and the switch's re-read are also timed on both chain
// families next to their floor: one bare std::from_chars pass over the same
// file, read in blocks of the loader's size, converting every number. The
// load of both files, as the run does it on every worker thread, is timed
// next to the floor of both files read one after the other on one thread
// (floor_ratio; the target is at most 0.6).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/FromCharsFloor.h"
#include "bench/GeneratedChain.h"
#include "statespace/FlatLineTraversal.h"
#include "statespace/TokenReader.h"

namespace {

GeneratedChain& chain() {
  static GeneratedChain generated;
  return generated;
}

std::unique_ptr<FlatStateLevel> loadQuietly() {
  // The chain is valid; nothing is printed.
  return std::make_unique<FlatStateLevel>(chain().baseName());
}

void reportMemory(benchmark::State& state) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const double mib = 1024.0 * 1024.0;
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) * 1024.0 / mib;
  state.counters["matrix_MiB"] =
      (12.0 * static_cast<double>(chain().entries()) + 20.0 * chain().states()) / mib;
  state.counters["pv_values_MiB"] =
      16.0 * GeneratedChain::kPVs * static_cast<double>(chain().states()) / mib;
}

// A chain of one family whose .arm file stands alone: an empty .var and a
// .pvtype of no PVs beside it, so that loading it is the .arm load.
struct ArmOnly {
  explicit ArmOnly(ChainFamily family) : chain(GeneratedChain::kDefaultStates, family) {
    base = chain.directory() + "armonly";
    std::filesystem::copy_file(chain.baseName() + ".arm", base + ".arm");
    std::FILE* var = std::fopen((base + ".var").c_str(), "w");
    std::FILE* types = std::fopen((base + ".pvtype").c_str(), "w");
    if (var == nullptr || types == nullptr) std::abort();
    std::fputs("Version:1\nNumPV:0\n", types);
    std::fclose(var);
    std::fclose(types);
  }
  GeneratedChain chain;
  std::string base;
};

ArmOnly& armOnly(int family) {
  if (family == 1) {
    static ArmOnly tandem(ChainFamily::Tandem);
    return tandem;
  }
  static ArmOnly random(ChainFamily::Random);
  return random;
}

// A tandem chain of a few million states with its ten PVs, for the load of
// both files.
GeneratedChain& tandemChain() {
  static GeneratedChain generated(4'000'000, ChainFamily::Tandem);
  return generated;
}

// The CPU time of the whole process (every thread) so far, in seconds.
double processCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// One iteration: the floor of both files on one thread, then the load as the
// run does it; floor_ratio is the load's time over the floor's, summed over
// the iterations so that both see the same machine. On a machine shared with
// other work the threads may not get a core each: load_cpu_s, the CPU time
// of all the load's threads, shows the work itself.
void BM_LoadBothFiles(benchmark::State& state) {
  GeneratedChain& chain = tandemChain();
  using Clock = std::chrono::steady_clock;
  double floor_seconds = 0;
  double load_seconds = 0;
  double floor_cpu = 0;
  double load_cpu = 0;
  for (auto _ : state) {
    const double c0 = processCpuSeconds();
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(armFromCharsPass(chain.baseName() + ".arm") +
                             varFromCharsPass(chain.baseName() + ".var"));
    const auto t1 = Clock::now();
    const double c1 = processCpuSeconds();
    {
      FlatStateLevel level(chain.baseName());
      benchmark::DoNotOptimize(level.major_size[0]);
      const auto t2 = Clock::now();
      load_cpu += processCpuSeconds() - c1;
      floor_cpu += c1 - c0;
      floor_seconds += std::chrono::duration<double>(t1 - t0).count();
      load_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["floor_s"] = floor_seconds / iterations;
  state.counters["load_s"] = load_seconds / iterations;
  state.counters["floor_cpu_s"] = floor_cpu / iterations;
  state.counters["load_cpu_s"] = load_cpu / iterations;
  state.counters["floor_ratio"] = load_seconds / floor_seconds;
  state.counters["bytes_MiB"] =
      static_cast<double>(std::filesystem::file_size(chain.baseName() + ".arm") +
                          std::filesystem::file_size(chain.baseName() + ".var")) /
      (1024.0 * 1024.0);
}

// state.range(0): 1 tandem, 0 random.
void BM_ArmFromCharsFloor(benchmark::State& state) {
  ArmOnly& chain = armOnly(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(armFromCharsPass(chain.base + ".arm"));
  state.SetItemsProcessed(state.iterations() * chain.chain.entries());
}

void BM_ArmLoad(benchmark::State& state) {
  ArmOnly& chain = armOnly(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto level = std::make_unique<FlatStateLevel>(chain.base);
    benchmark::DoNotOptimize(level->major_size[0]);
    state.PauseTiming();  // the release is no part of the load
    level.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * chain.chain.entries());
}

void BM_ArmSwitch(benchmark::State& state) {
  ArmOnly& chain = armOnly(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto level = std::make_unique<FlatStateLevel>(chain.base);
    state.ResumeTiming();
    level->switch_orientation(COLUMN_ORIENTED);
    state.PauseTiming();
    level.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * chain.chain.entries());
}

void BM_Load(benchmark::State& state) {
  chain();
  for (auto _ : state) {
    auto level = loadQuietly();
    benchmark::DoNotOptimize(level->major_size[0]);
  }
  reportMemory(state);
}

void BM_SwitchToColumns(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto level = loadQuietly();
    BaseStateLevel::EdgeBaseContainer* c = nullptr;
    level->allocateColumnContainer(c);
    state.ResumeTiming();
    level->getColumn(0, c);
    state.PauseTiming();
    level->deallocateColumnContainer(c);
    level.reset();
    state.ResumeTiming();
  }
  reportMemory(state);
}

// One SOR-like pass: every column through the concrete iterator.
void BM_ColumnWalk(benchmark::State& state) {
  auto level = loadQuietly();
  BaseStateLevel::EdgeBaseContainer* c = nullptr;
  BaseStateLevel::EdgeBaseIterator* it = nullptr;
  level->allocateColumnContainer(c);
  level->allocateColumnIterator(it);
  auto* column = dynamic_cast<FlatStateLevel::column*>(c);
  auto* iterator = dynamic_cast<FlatStateLevel::columnIterator*>(it);
  const int n = level->getNumberOfStates();
  level->getColumn(0, c);
  for (auto _ : state) {
    double sum = 0;
    EdgeBuffer buf;
    for (int j = 0; j < n; ++j) {
      level->getColumn(j, column);
      for (column->begin(iterator, buf); !buf.end; iterator->next(buf)) sum += buf.rate * buf.row;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * chain().entries());
  level->deallocateColumnContainer(c);
  level->deallocateColumnIterator(it);
}

// One Jacobi-like pass over all entries through the concrete iterator.
void BM_AllEntriesWalk(benchmark::State& state) {
  auto level = loadQuietly();
  BaseStateLevel::EdgeBaseContainer* c = nullptr;
  BaseStateLevel::EdgeBaseIterator* it = nullptr;
  level->allocateAllEdgesContainer(c);
  level->allocateAllEdgesIterator(it);
  auto* all = dynamic_cast<FlatStateLevel::allEdges*>(c);
  auto* iterator = dynamic_cast<FlatStateLevel::allEdgesIterator*>(it);
  level->getAllEdges(c);
  for (auto _ : state) {
    double sum = 0;
    EdgeBuffer buf;
    for (all->begin(iterator, buf); !buf.end; iterator->next(buf)) sum += buf.rate * buf.col;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * chain().entries());
  level->deallocateAllEdgesContainer(c);
  level->deallocateAllEdgesIterator(it);
}

}  // namespace

void bothFamilies(benchmark::internal::Benchmark* b) { b->ArgName("tandem")->Arg(1)->Arg(0); }

BENCHMARK(BM_ArmFromCharsFloor)->Apply(bothFamilies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmLoad)->Apply(bothFamilies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmSwitch)->Apply(bothFamilies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadBothFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SwitchToColumns)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColumnWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllEntriesWalk)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
