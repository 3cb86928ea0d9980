// The solvers' direct walk over the flat state level's lines, and Jacobi's
// split over threads, against the generic path through the abstract
// traversal of another kind of state level: on a tandem-queue chain and a
// scattered random chain, with a weight other than 1, both methods must end
// after the same number of sweeps with the same vector, bit for bit, for
// every thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SolverTestSupport.h"
#include "solver/ISSSolver.h"
#include "solver/JacobiSolver.h"
#include "statespace/FlatStateLevel.h"

namespace {

// splitmix64, so that the chains are the same on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double rate() { return 0.5 + static_cast<double>(next() % 10000) / 4000.0; }

 private:
  std::uint64_t state;
};

struct GeneratedChain {
  const char* name;
  int n;
  std::vector<ChainEntry> entries;
};

// Two queues in series, `rows` x `cols` states: arrivals, moves from the
// first queue to the second (lost when the second is full), services of
// the second; every entry near the diagonal.
GeneratedChain tandem(int rows, int cols) {
  GeneratedChain chain{"Tandem", rows * cols, {}};
  Random random(7);
  for (int a = 0; a < rows; ++a) {
    for (int b = 0; b < cols; ++b) {
      const int s = a * cols + b;
      if (a + 1 < rows) chain.entries.push_back({s, s + cols, random.rate()});
      if (a > 0) chain.entries.push_back({s, b + 1 < cols ? s - cols + 1 : s - cols, random.rate()});
      if (b > 0) chain.entries.push_back({s, s - 1, random.rate()});
    }
  }
  return chain;
}

// Each state goes to its successor (a cycle through all states) and to
// four scattered states; every twentieth state also stores a diagonal
// entry, which the solvers must skip.
GeneratedChain scattered(int n) {
  GeneratedChain chain{"Random", n, {}};
  Random random(11);
  for (int s = 0; s < n; ++s) {
    chain.entries.push_back({s, (s + 1) % n, random.rate()});
    for (int k = 0; k < 4; ++k) {
      int to = static_cast<int>(random.next() % static_cast<std::uint64_t>(n - 1));
      if (to >= s) ++to;
      chain.entries.push_back({s, to, random.rate()});
    }
    if (s % 20 == 0) chain.entries.push_back({s, s, -3.0});
  }
  return chain;
}

struct Outcome {
  int iterations = 0;
  std::int64_t nonzero = 0;
  IterationOutcome ended = IterationOutcome::AbsorbingState;
  std::vector<double> x;
};

// A whole solve with weight 0.9; threads = 0 keeps the solver's own count.
Outcome solve(const GeneratedChain& chain, bool flat, bool jacobi, int threads) {
  testsupport::TempDir dir;
  std::unique_ptr<BaseStateLevel> level;
  if (flat) {
    writeFlatStateSpace(dir, "e", chain.n, chain.entries);
    level = std::make_unique<FlatStateLevel>(dir.slash() + "e");
  } else {
    level = std::make_unique<EntryListStateLevel>(chain.n, chain.entries);
  }
  Argv args{"tarvex-iss", "-P", "p", "-S", "s", "-E", "e", "-G", dir.slash(), "-s", dir.slash(),
            "-o", dir.file("out.txt"), "-w", "0.9", "-m", "4000"};
  if (jacobi) args.add("-j");
  std::unique_ptr<BaseStateLevelSolver> base(
      BaseStateLevelSolver::createStateLevelSolver(level.get(), args.argc(), args.argv()));
  auto* solver = dynamic_cast<ISSSolver*>(base.get());
  if (threads > 0) dynamic_cast<JacobiSolver&>(*solver).thread_count = threads;
  solver->initialize();
  Outcome out;
  out.ended = solver->solve();
  out.iterations = solver->iterations;
  out.nonzero = solver->num_nonzero;
  out.x.assign(solver->solution_vector, solver->solution_vector + chain.n);
  return out;
}

void expectSameBits(const Outcome& expected, const Outcome& actual, const std::string& what) {
  EXPECT_EQ(actual.ended, expected.ended) << what;
  EXPECT_EQ(actual.iterations, expected.iterations) << what;
  EXPECT_EQ(actual.nonzero, expected.nonzero) << what;
  ASSERT_EQ(actual.x.size(), expected.x.size()) << what;
  for (std::size_t i = 0; i < expected.x.size(); ++i) {
    if (std::memcmp(&actual.x[i], &expected.x[i], sizeof(double)) != 0) {
      ADD_FAILURE() << what << ": first different state " << i << ": " << actual.x[i]
                    << " instead of " << expected.x[i];
      return;
    }
  }
}

class FastPathIdentity : public testing::TestWithParam<bool> {};

TEST_P(FastPathIdentity, FlatLinesGiveTheBitsOfTheGenericTraversal) {
  const bool jacobi = GetParam();
  for (const GeneratedChain& chain : {tandem(30, 40), scattered(1500)}) {
    const Outcome generic = solve(chain, false, jacobi, 0);
    // The chains settle well within the limit, so the comparison covers a
    // whole converged run.
    EXPECT_EQ(generic.ended, IterationOutcome::Converged) << chain.name;
    EXPECT_GT(generic.iterations, 10) << chain.name;
    if (!jacobi) {
      expectSameBits(generic, solve(chain, true, false, 0), chain.name);
      continue;
    }
    for (int threads : {1, 2, 3}) {
      expectSameBits(generic, solve(chain, true, true, threads),
                     std::string(chain.name) + ", " + std::to_string(threads) + " threads");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothMethods, FastPathIdentity, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Jacobi" : "Sor";
                         });

}  // namespace
