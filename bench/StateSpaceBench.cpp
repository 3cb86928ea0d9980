// Loading and switching the generated one-million-state chain, and the
// column and all-entries walks the solvers make over it. Each run reports
// the process's peak resident set next to the matrix's own size (12 bytes
// per entry plus 20 bytes per line) and the PV values (16 bytes per state
// and PV).
//
// The .arm load and the switch's re-read are also timed on both chain
// families next to their floor: one bare std::from_chars pass over the same
// file, read in blocks of the loader's size, converting every number.
#include <sys/resource.h>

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
BENCHMARK(BM_SwitchToColumns)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColumnWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllEntriesWalk)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
