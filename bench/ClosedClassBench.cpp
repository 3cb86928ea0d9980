// The closed-class check on the generated one-million-state chain, beside one
// SOR sweep of the same chain: the check is meant to cost at most about five
// sweeps (it runs once per solve, before the first sweep).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/GeneratedChain.h"
#include "solver/ClosedClasses.h"
#include "solver/SORSolver.h"
#include "statespace/FlatStateLevel.h"

namespace {

// The chain loaded once, with a SOR solver ready to sweep (storage already
// switched to columns, diagonal inverted).
struct Workload {
  Workload() : level(chain.baseName()), out_dir(chain.directory() + "bench-out/") {
    std::filesystem::create_directories(out_dir);
    words = {"bench", "-P", "bench", "-S", "bench", "-E", chain.experiment(), "-G",
             chain.directory(), "-s", out_dir, "-o", out_dir + "results.txt"};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    solver = std::make_unique<SORSolver>(&level, static_cast<int>(words.size()), argv.data());
    solver->initialize();
    solver->initialize_ds();
    ready = solver->prepare_iteration();
  }
  ~Workload() { solver->cleanup(); }

  GeneratedChain chain;
  FlatStateLevel level;
  std::string out_dir;
  std::vector<std::string> words;
  std::vector<char*> argv;
  std::unique_ptr<SORSolver> solver;
  bool ready = false;
};

Workload& workload() {
  static Workload w;
  return w;
}

void closedClassCheck(benchmark::State& state) {
  Workload& w = workload();
  if (!w.ready) {
    state.SkipWithError("the generated chain has an absorbing state");
    return;
  }
  for (auto _ : state) {
    std::vector<int> sizes = w.solver->reducible_class_sizes();
    if (!sizes.empty()) {
      state.SkipWithError("the generated chain should have one closed class");
      return;
    }
    benchmark::DoNotOptimize(sizes.data());
  }
}

// The component search alone (the path taken only when the backward search
// does not settle the question), on predecessor lists built beforehand.
void componentSearch(benchmark::State& state) {
  Workload& w = workload();
  const int n = w.level.getNumberOfStates();
  PredecessorLists g;
  g.offsets.assign(n + 1, 0);
  for (int c = 0; c < n; ++c) g.offsets[c + 1] = g.offsets[c] + w.level.major_size[c];
  g.predecessors.resize(g.offsets[n]);
  for (int c = 0; c < n; ++c) {
    for (int k = 0; k < w.level.major_size[c]; ++k) {
      g.predecessors[g.offsets[c] + k] = w.level.minorIndex(c)[k];
    }
  }
  for (auto _ : state) {
    std::vector<int> sizes = closedClassSizes(n, g);
    benchmark::DoNotOptimize(sizes.data());
  }
}

void sorSweep(benchmark::State& state) {
  Workload& w = workload();
  if (!w.ready) {
    state.SkipWithError("the generated chain has an absorbing state");
    return;
  }
  for (auto _ : state) {
    w.solver->perform_measured_sweep();
    benchmark::DoNotOptimize(w.solver->max_diff);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(closedClassCheck)->Name("ClosedClasses/check")->Unit(benchmark::kMillisecond);
BENCHMARK(componentSearch)->Name("ClosedClasses/search_only")->Unit(benchmark::kMillisecond);
BENCHMARK(sorSweep)->Name("ClosedClasses/one_sor_sweep")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
