// One SOR sweep and one Jacobi sweep of the solvers on generated
// one-million-state chains of both families (tandem queues: about three
// entries a state near the diagonal; random: five to eight scattered), each
// next to its floor: a plain single-threaded loop over contiguous column-major arrays
// of the same entries doing the same arithmetic in the same order. Jacobi
// runs on one thread and on two. Every case is timed in wall-clock time, so
// that two threads are measured by the time they take together. The SOR
// sweep is also timed in turn with its floor, at one and ten million states.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/GeneratedChain.h"
#include "solver/JacobiSolver.h"
#include "solver/SORSolver.h"
#include "statespace/FlatStateLevel.h"

namespace {

// The chain, loaded once, and its entries copied into column-major arrays.
struct Workload {
  Workload(ChainFamily which, int states)
      : family(which),
        chain(std::make_unique<GeneratedChain>(states, which)),
        directory(chain->directory()),
        experiment(chain->experiment()),
        level(directory + experiment) {
    copyColumns();
  }
  // A chain already on disk, directory + experiment + ".arm" and so on.
  Workload(const std::string& dir, const std::string& name)
      : family(ChainFamily::Tandem),
        directory(dir),
        experiment(name),
        level(directory + experiment) {
    copyColumns();
  }

  void copyColumns() {
    EdgeBaseContainerHolder holder(level);  // switches the storage to columns
    const int n = level.getNumberOfStates();
    col_start.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int c = 0; c < n; ++c) col_start[c + 1] = col_start[c] + level.major_size[c];
    row.resize(col_start[n]);
    rate.resize(col_start[n]);
    for (int c = 0; c < n; ++c) {
      for (int k = 0; k < level.major_size[c]; ++k) {
        row[col_start[c] + k] = level.minorIndex(c)[k];
        rate[col_start[c] + k] = level.rate(c, k);
      }
    }
  }

  struct EdgeBaseContainerHolder {
    explicit EdgeBaseContainerHolder(FlatStateLevel& level) : level(level) {
      level.allocateColumnContainer(container);
      level.getColumn(0, container);
    }
    ~EdgeBaseContainerHolder() { level.deallocateColumnContainer(container); }
    FlatStateLevel& level;
    BaseStateLevel::EdgeBaseContainer* container = nullptr;
  };

  ChainFamily family;
  std::unique_ptr<GeneratedChain> chain;  // none for a chain already on disk
  std::string directory;                  // the -G value, ends with '/'
  std::string experiment;                 // the -E value
  FlatStateLevel level;
  std::vector<long long> col_start;
  std::vector<int> row;
  std::vector<double> rate;
};

// Family 1 is the tandem chain, 0 the random one. The one-million-state
// chains are kept for the whole run; a larger one only while it is asked for.
Workload& workload(int family, int states = GeneratedChain::kDefaultStates) {
  const ChainFamily which = family == 1 ? ChainFamily::Tandem : ChainFamily::Random;
  if (states == GeneratedChain::kDefaultStates) {
    static Workload tandem(ChainFamily::Tandem, states);
    static Workload random(ChainFamily::Random, states);
    return family == 1 ? tandem : random;
  }
  static std::unique_ptr<Workload> large;
  if (large != nullptr && large->chain == nullptr) return *large;
  if (large == nullptr || large->family != which || large->chain->states() != states) {
    large.reset();
    // TARVEX_SWEEP_CHAIN names a chain on disk (directory/experiment) to
    // take instead of the generated large one, for sizes beyond ten million.
    const char* on_disk = std::getenv("TARVEX_SWEEP_CHAIN");
    if (on_disk != nullptr && *on_disk != '\0') {
      const std::string base = on_disk;
      const std::size_t slash = base.rfind('/');
      const std::string dir = slash == std::string::npos ? "./" : base.substr(0, slash + 1);
      large = std::make_unique<Workload>(dir, base.substr(slash + 1));
    } else {
      large = std::make_unique<Workload>(which, states);
    }
  }
  return *large;
}

// A solver ready to sweep: options read, files open, diagonal inverted,
// vector uniform.
template <class Solver>
class ReadySolver {
 public:
  ReadySolver(Workload& w, int threads) : out_dir(w.directory + "bench-out/") {
    std::filesystem::create_directories(out_dir);
    words = {"bench", "-P", "bench", "-S", "bench", "-E", w.experiment, "-G",
             w.directory, "-s", out_dir, "-o", out_dir + "results.txt"};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    solver = std::make_unique<Solver>(&w.level, static_cast<int>(words.size()), argv.data());
    if constexpr (std::is_same_v<Solver, JacobiSolver>) solver->thread_count = threads;
    solver->initialize();
    solver->initialize_ds();
    ready = solver->prepare_iteration();
  }
  ~ReadySolver() { solver->cleanup(); }

  std::string out_dir;
  std::vector<std::string> words;
  std::vector<char*> argv;
  std::unique_ptr<Solver> solver;
  bool ready = false;
};

struct SweepResult {
  double max_diff = 0;
  double guard = 0;
};

SweepResult sorFloorSweep(const Workload& w, double* x, const double* d, double weight,
                          double one_minus_weight) {
  const int n = static_cast<int>(w.col_start.size()) - 1;
  const long long* const start = w.col_start.data();
  const int* const rows = w.row.data();
  const double* const rates = w.rate.data();
  SweepResult r;
  for (int i = 0; i < n; ++i) {
    double sum = 0;
    for (long long k = start[i]; k < start[i + 1]; ++k) {
      if (rows[k] != i) sum = rates[k] * x[rows[k]] + sum;
    }
    const double old = x[i];
    const double value = (-weight * sum) * d[i] + one_minus_weight * old;
    x[i] = value;
    r.guard += value - value;
    const double change = std::fabs(value - old);
    if (change > r.max_diff) r.max_diff = change;
  }
  return r;
}

SweepResult jacobiFloorSweep(const Workload& w, double* x, double* acc, const double* d,
                             double weight, double one_minus_weight) {
  const int n = static_cast<int>(w.col_start.size()) - 1;
  const long long* const start = w.col_start.data();
  const int* const rows = w.row.data();
  const double* const rates = w.rate.data();
  for (int c = 0; c < n; ++c) {
    double sum = acc[c];
    for (long long k = start[c]; k < start[c + 1]; ++k) {
      if (rows[k] != c) sum = sum + rates[k] * x[rows[k]];
    }
    acc[c] = sum;
  }
  SweepResult r;
  for (int i = 0; i < n; ++i) {
    const double old = x[i];
    const double value = (-weight * acc[i]) * d[i] + one_minus_weight * old;
    x[i] = value;
    acc[i] = 0;
    r.guard += value - value;
    const double change = std::fabs(value - old);
    if (change > r.max_diff) r.max_diff = change;
  }
  return r;
}

// state.range(0): the family; state.range(1): Jacobi's thread count.
template <class Solver>
void solverSweep(benchmark::State& state) {
  Workload& w = workload(static_cast<int>(state.range(0)));
  ReadySolver<Solver> ready(w, static_cast<int>(state.range(1)));
  if (!ready.ready) {
    state.SkipWithError("the generated chain has an absorbing state");
    return;
  }
  ISSSolver& solver = *ready.solver;
  for (auto _ : state) {
    solver.perform_measured_sweep();
    benchmark::DoNotOptimize(solver.max_diff);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(w.row.size()));
}

// The floor starts from the solver's own diagonal and vector, and is checked
// once to give the solver's sweep bit for bit.
template <class Solver>
void floorSweep(benchmark::State& state) {
  Workload& w = workload(static_cast<int>(state.range(0)));
  ReadySolver<Solver> ready(w, 1);
  if (!ready.ready) {
    state.SkipWithError("the generated chain has an absorbing state");
    return;
  }
  ISSSolver& solver = *ready.solver;
  const int n = solver.num_states;
  std::vector<double> x(solver.solution_vector, solver.solution_vector + n);
  std::vector<double> acc(n, 0.0);
  const double* d = solver.diagonal;
  const bool jacobi = std::is_same_v<Solver, JacobiSolver>;
  auto sweep = [&] {
    return jacobi ? jacobiFloorSweep(w, x.data(), acc.data(), d, solver.weight,
                                     solver.one_minus_weight)
                  : sorFloorSweep(w, x.data(), d, solver.weight, solver.one_minus_weight);
  };

  solver.perform_measured_sweep();
  const SweepResult first = sweep();
  for (int i = 0; i < n; ++i) {
    if (x[i] != solver.solution_vector[i] || first.max_diff != solver.max_diff) {
      state.SkipWithError("the floor loop does not reproduce the solver's sweep");
      return;
    }
  }

  for (auto _ : state) {
    SweepResult r = sweep();
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(w.row.size()));
}

// CPU time of this thread: on a shared machine wall time would mostly
// measure the other jobs.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The SOR sweep against its floor in the same process, sweep for sweep in
// turn, so that both see the same machine: the counter solver_over_floor is
// the best solver sweep over the best floor sweep (CPU time). At a size
// whose vectors and matrix are far beyond the caches the sweep is bound by
// the bytes it streams: 6 per entry with coded rates against the floor's 12.
// state.range(0): the family; state.range(1): the states.
void sorSweepRatio(benchmark::State& state) {
  Workload& w = workload(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ReadySolver<SORSolver> ready(w, 1);
  if (!ready.ready) {
    state.SkipWithError("the generated chain has an absorbing state");
    return;
  }
  ISSSolver& solver = *ready.solver;
  const int n = solver.num_states;
  std::vector<double> x(solver.solution_vector, solver.solution_vector + n);
  double best_solver = 1e30;
  double best_floor = 1e30;
  for (auto _ : state) {
    const double t0 = threadSeconds();
    solver.perform_measured_sweep();
    const double t1 = threadSeconds();
    SweepResult r =
        sorFloorSweep(w, x.data(), solver.diagonal, solver.weight, solver.one_minus_weight);
    const double t2 = threadSeconds();
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
    best_solver = std::min(best_solver, t1 - t0);
    best_floor = std::min(best_floor, t2 - t1);
  }
  state.counters["solver_ns_per_entry"] = best_solver / static_cast<double>(w.row.size()) * 1e9;
  state.counters["floor_ns_per_entry"] = best_floor / static_cast<double>(w.row.size()) * 1e9;
  state.counters["solver_over_floor"] = best_solver / best_floor;
  state.counters["coded_rates"] = w.level.rates.coded() ? 1 : 0;
  state.counters["states"] = w.level.state_count;
}

void families(benchmark::internal::Benchmark* b) {
  b->ArgNames({"tandem", "threads"});
  for (int family : {1, 0}) b->Args({family, 1});
}
void familiesAndThreads(benchmark::internal::Benchmark* b) {
  b->ArgNames({"tandem", "threads"});
  for (int family : {1, 0}) {
    for (int threads : {1, 2}) b->Args({family, threads});
  }
}

BENCHMARK(solverSweep<SORSolver>)->Name("SorSweep/solver")->Apply(families)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(floorSweep<SORSolver>)->Name("SorSweep/floor")->Apply(families)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(solverSweep<JacobiSolver>)->Name("JacobiSweep/solver")->Apply(familiesAndThreads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(floorSweep<JacobiSolver>)->Name("JacobiSweep/floor")->Apply(families)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// One million states, and ten million (about 3e7 entries, 360 MB of floor
// arrays) or the chain that TARVEX_SWEEP_CHAIN names: the large size is
// where the target of at most 0.8 applies.
BENCHMARK(sorSweepRatio)
    ->Name("SorSweep/ratio")
    ->ArgNames({"tandem", "states"})
    ->Args({1, 1'000'000})
    ->Args({0, 1'000'000})
    ->Args({1, 10'000'000})
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
