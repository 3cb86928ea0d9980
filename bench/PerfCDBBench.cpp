// perfcdb over the ten PVs of the generated one-million-state chain with a
// uniform probability vector, writing its results, CSV and plot files into a
// temporary directory; the ten type-3 PVs of the one-million-state tandem
// chain counted in SOR sweeps of CPU time; and the heapsort alone on keys
// like those PVs have.
#include <stdlib.h>
#include <time.h>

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

// The SOR solver over the tandem chain, ready to sweep.
struct TandemSor {
  explicit TandemSor(TandemWorkload& w) {
    const std::string out = w.directory + "sweep/";
    std::filesystem::create_directories(out);
    words = {"bench", "-P", "bench", "-S", "bench", "-E", "tandem",
             "-G", w.directory, "-s", out, "-o", out + "results.txt"};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    solver = std::make_unique<SORSolver>(w.level.get(), static_cast<int>(words.size()),
                                         argv.data());
    solver->initialize();
    solver->initialize_ds();
    ready = solver->prepare_iteration();
  }
  ~TandemSor() { solver->cleanup(); }
  void sweep() {
    solver->max_diff = 0;
    solver->perform_iteration();
    benchmark::DoNotOptimize(solver->max_diff);
  }
  std::vector<std::string> words;
  std::vector<char*> argv;
  std::unique_ptr<SORSolver> solver;
  bool ready = false;
};

void BM_TandemSorSweep(benchmark::State& state) {
  TandemSor sor(tandem());
  if (!sor.ready) {
    state.SkipWithError("absorbing state");
    return;
  }
  for (auto _ : state) sor.sweep();
}
BENCHMARK(BM_TandemSorSweep)->Unit(benchmark::kMillisecond);

// CPU time of every thread of the process, in seconds.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The target beside its floor in one process: the CPU time of all threads
// evaluating the ten type-3 PVs of the tandem chain, over the CPU time of one
// SOR sweep of the same chain (best of several of each). Counter "sweeps" is
// that ratio, to be held at or below "target".
void BM_TenVariablesInSweeps(benchmark::State& state) {
  TandemWorkload& w = tandem();
  double sweep = 0;
  {
    TandemSor sor(w);
    if (!sor.ready) {
      state.SkipWithError("absorbing state");
      return;
    }
    sor.sweep();  // the first sweep touches the pages
    for (int batch = 0; batch < 5; ++batch) {
      const double start = processCpuSeconds();
      for (int k = 0; k < 4; ++k) sor.sweep();
      const double perSweep = (processCpuSeconds() - start) / 4;
      if (batch == 0 || perSweep < sweep) sweep = perSweep;
    }
  }
  const int n = w.level->getNumberOfStates();
  const std::vector<double> uniform(n, 1.0 / n);
  const std::string out = w.directory + "cpu" + std::to_string(state.range(0)) + "/";
  std::filesystem::create_directories(out);
  double evaluation = 0;
  {
    NamesOnlySolver solver(w.level.get(), out);
    for (auto _ : state) {
      const double start = processCpuSeconds();
      perfcdb(w.level.get(), &solver, uniform.data(), solver.output_file, solver.csv_file, 0, -1,
              -1.0, -1.0, 0, false, STEADY_STATE_REWARD, "", 0,
              static_cast<int>(state.range(0)));
      const double used = processCpuSeconds() - start;
      if (evaluation == 0 || used < evaluation) evaluation = used;
      state.SetIterationTime(used);
    }
  }
  state.counters["threads"] = static_cast<double>(state.range(0));
  state.counters["sweep_cpu_ms"] = 1e3 * sweep;
  state.counters["eval_cpu_ms"] = 1e3 * evaluation;
  state.counters["sweeps"] = evaluation / sweep;
  state.counters["target"] = 12;
}
BENCHMARK(BM_TenVariablesInSweeps)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
