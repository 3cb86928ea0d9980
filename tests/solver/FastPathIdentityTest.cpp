// The solvers' direct walk over the flat state level's lines, and Jacobi's
// split over threads, against the generic path through the abstract
// traversal of another kind of state level: on the generator's tandem-queue
// and scattered random chains, with a weight other than 1, both methods must
// end after the same number of sweeps with the same vector, bit for bit, for
// every thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SolverTestSupport.h"
#include "bench/ChainFamilies.h"
#include "solver/ISSSolver.h"
#include "solver/JacobiSolver.h"
#include "statespace/FlatStateLevel.h"

namespace {

struct GeneratedChain {
  const char* name;
  int n;
  std::vector<ChainEntry> entries;
};

// The entries of a .arm file, 0-based, row by row in the file's order.
GeneratedChain readArm(const char* name, const std::string& path) {
  std::istringstream in(testsupport::readFile(path));
  GeneratedChain chain{name, 0, {}};
  int initial = 0;
  in >> initial >> chain.n;
  for (int r = 0; r < chain.n; ++r) {
    int row = 0;
    in >> row;
    int column = 0;
    while (in >> column && column != 0) {
      std::string rate;
      in >> rate;
      chain.entries.push_back({row - 1, column - 1, std::strtod(rate.c_str(), nullptr)});
    }
  }
  EXPECT_TRUE(in) << path;
  return chain;
}

// A chain of one of the generator's families (bench/ChainFamilies.h): the
// tandem queue has every entry near the diagonal, the random chain scatters
// them over the whole matrix. In the random one every twentieth state also
// stores a diagonal entry, which the solvers must skip.
GeneratedChain generated(ChainFamily family, int states) {
  testsupport::TempDir dir;
  writeGeneratedChain(family, states, dir.slash(), "e");
  GeneratedChain chain = readArm(chainFamilyName(family), dir.file("e.arm"));
  if (family == ChainFamily::Random) {
    for (int s = 0; s < chain.n; s += 20) chain.entries.push_back({s, s, -3.0});
  }
  return chain;
}

struct Outcome {
  int iterations = 0;
  std::int64_t nonzero = 0;
  IterationOutcome ended = IterationOutcome::AbsorbingState;
  std::vector<double> x;
};

// Every rate distinct, 72,000 of them: more than the flat state level can
// code, so it keeps them as doubles. State i enters i+1 (a cycle) and
// 7i+3 (mod n), or i+2 where that would be i itself or i+1.
GeneratedChain distinctRates() {
  const int n = 36000;
  GeneratedChain chain{"distinct rates", n, {}};
  for (int i = 0; i < n; ++i) {
    int jump = static_cast<int>((7LL * i + 3) % n);
    if (jump == i || jump == (i + 1) % n) jump = (i + 2) % n;
    chain.entries.push_back({i, (i + 1) % n, 1.0 + i / 65536.0});
    chain.entries.push_back({i, jump, 0.5 + i / 131072.0 + 1.0 / 262144.0});
  }
  return chain;
}

// The form the flat state level keeps the chain's rates in.
RateForm loadedForm(const GeneratedChain& chain) {
  testsupport::TempDir dir;
  writeFlatStateSpace(dir, "e", chain.n, chain.entries);
  return FlatStateLevel(dir.slash() + "e").rates.form();
}

// A whole solve with weight 0.9; threads = 0 keeps the solver's own count.
Outcome solve(const GeneratedChain& chain, bool flat, bool jacobi, int threads) {
  testsupport::TempDir dir;
  std::unique_ptr<BaseStateLevel> level;
  if (flat) {
    writeFlatStateSpace(dir, "e", chain.n, chain.entries);
    level = std::make_unique<FlatStateLevel>(dir.slash() + "e");
  } else {
    level = std::make_unique<MemoryStateLevel>(chain.n, chain.entries);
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
  for (const GeneratedChain& chain :
       {generated(ChainFamily::Tandem, 1200), generated(ChainFamily::Random, 1500)}) {
    // Few distinct rates: the flat level keeps codes.
    ASSERT_EQ(loadedForm(chain), RateForm::Coded) << chain.name;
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

TEST_P(FastPathIdentity, RatesKeptAsDoublesGiveTheBitsOfTheGenericTraversal) {
  const bool jacobi = GetParam();
  const GeneratedChain chain = distinctRates();
  ASSERT_EQ(loadedForm(chain), RateForm::Doubles);
  const Outcome generic = solve(chain, false, jacobi, 0);
  EXPECT_EQ(generic.ended, IterationOutcome::Converged);
  EXPECT_GT(generic.iterations, 10);
  for (int threads : jacobi ? std::vector<int>{1, 2} : std::vector<int>{0}) {
    expectSameBits(generic, solve(chain, true, jacobi, threads),
                   std::to_string(threads) + " threads");
  }
}

INSTANTIATE_TEST_SUITE_P(BothMethods, FastPathIdentity, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Jacobi" : "Sor";
                         });

}  // namespace
