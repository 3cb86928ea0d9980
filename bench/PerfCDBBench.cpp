// perfcdb over the ten PVs of the generated one-million-state chain with a
// uniform probability vector, writing its results, CSV and plot files into a
// temporary directory; and the heapsort alone on keys like those PVs have.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ChainFamilies.h"
#include "bench/GeneratedChain.h"
#include "pv/DSort.h"
#include "solver/BaseStateLevelSolver.h"
#include "solver/EvaluationHandOver.h"
#include "solver/SORSolver.h"
#include "statespace/FlatStateLevel.h"

namespace {

// Only the names of a solver are read by perfcdb.
class NamesOnlySolver final : public BaseStateLevelSolver {
 public:
  NamesOnlySolver(BaseStateLevel* level, const std::string& directory)
      : BaseStateLevelSolver(level, "sor", 1, commandLine()) {
    project_name = new char[5]{"Proj"};
    study_name = new char[6]{"Study"};
    experiment_name = new char[6]{"chain"};
    solver_path = new char[directory.size() + 1];
    directory.copy(solver_path, directory.size());
    solver_path[directory.size()] = '\0';
    output_enabled = true;
    output_file = std::fopen((directory + "results.txt").c_str(), "w");
    csv_file = std::fopen((directory + "results.csv").c_str(), "w");
  }
  IterationOutcome solve() override { return IterationOutcome::Converged; }
  void ShowCmdLineOptions() override {}

 private:
  static char** commandLine() {
    static char program[] = "pv_bench";
    static char* argv[] = {program, nullptr};
    return argv;
  }
};

void BM_PerfCDB(benchmark::State& state) {
  static GeneratedChain chain;
  static FlatStateLevel level(chain.baseName());
  const int n = level.getNumberOfStates();
  const std::vector<double> uniform(n, 1.0 / n);

  std::string pattern = (std::filesystem::temp_directory_path() / "pv_bench.XXXXXX").string();
  const std::string directory = std::string(mkdtemp(pattern.data())) + "/";
  {
    NamesOnlySolver solver(&level, directory);
    for (auto _ : state) {
      perfcdb(&level, &solver, uniform.data(), solver.output_file, solver.csv_file, 0, -1, -1.0,
              -1.0, 0, false, ALL_REWARDS, "", 0);
    }
  }
  std::filesystem::remove_all(directory);
  state.counters["states"] = n;
  state.counters["pvs"] = level.getNumberOfPVs();
}
BENCHMARK(BM_PerfCDB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DSort(benchmark::State& state) {
  const auto n = static_cast<unsigned long>(state.range(0));
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(0, 9);
  std::vector<double> keys(n);
  std::vector<double> carried(n, 1.0 / static_cast<double>(n));
  for (auto _ : state) {
    state.PauseTiming();
    for (double& k : keys) k = value(random);
    state.ResumeTiming();
    dsort(n, keys.data(), carried.data());
    benchmark::DoNotOptimize(keys.data());
  }
}
BENCHMARK(BM_DSort)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same keys as pairs, sorted by the climbing heapsort.
void BM_DSortPairs(benchmark::State& state) {
  const auto n = static_cast<unsigned long>(state.range(0));
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(0, 9);
  SortPairBuffer pairs(n);
  for (auto _ : state) {
    state.PauseTiming();
    for (unsigned long i = 0; i < n; ++i) pairs.data()[i] = {double(value(random)), 1.0 / n};
    state.ResumeTiming();
    dsortPairs(n, pairs.data());
    benchmark::DoNotOptimize(pairs.data());
  }
}
BENCHMARK(BM_DSortPairs)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The evaluation target is counted in sweeps of the structured chain: the
// ten type-3 PVs of the one-million-state tandem chain evaluated from its
// uniform vector, beside one SOR sweep of the solver over the same chain in
// the same process. Evaluation time / sweep time is the figure to watch.
struct TandemWorkload {
  TandemWorkload() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tandem.XXXXXX").string();
    directory = std::string(mkdtemp(pattern.data())) + "/";
    writeGeneratedChain(ChainFamily::Tandem, 1'000'000, directory, "tandem");
    level = std::make_unique<FlatStateLevel>(directory + "tandem");
  }
  ~TandemWorkload() {
    level.reset();
    std::filesystem::remove_all(directory);
  }
  std::string directory;
  std::unique_ptr<FlatStateLevel> level;
};

TandemWorkload& tandem() {
  static TandemWorkload w;
  return w;
}

void BM_TenVariables(benchmark::State& state) {
  TandemWorkload& w = tandem();
  const int n = w.level->getNumberOfStates();
  const std::vector<double> uniform(n, 1.0 / n);
  const std::string out = w.directory + "eval" + std::to_string(state.range(0)) + "/";
  std::filesystem::create_directories(out);
  {
    NamesOnlySolver solver(w.level.get(), out);
    for (auto _ : state) {
      perfcdb(w.level.get(), &solver, uniform.data(), solver.output_file, solver.csv_file, 0, -1,
              -1.0, -1.0, 0, false, STEADY_STATE_REWARD, "", 0,
              static_cast<int>(state.range(0)));
    }
  }
  state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TenVariables)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TandemSorSweep(benchmark::State& state) {
  TandemWorkload& w = tandem();
  const std::string out = w.directory + "sweep/";
  std::filesystem::create_directories(out);
  std::vector<std::string> words = {"bench", "-P", "bench", "-S", "bench", "-E", "tandem",
                                    "-G", w.directory, "-s", out, "-o", out + "results.txt"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  SORSolver solver(w.level.get(), static_cast<int>(words.size()), argv.data());
  solver.initialize();
  solver.initialize_ds();
  if (!solver.prepare_iteration()) {
    state.SkipWithError("absorbing state");
    return;
  }
  for (auto _ : state) {
    solver.max_diff = 0;
    solver.perform_iteration();
    benchmark::DoNotOptimize(solver.max_diff);
  }
  solver.cleanup();
}
BENCHMARK(BM_TandemSorSweep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
