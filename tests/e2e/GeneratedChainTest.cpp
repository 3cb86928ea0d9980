// The chains of tarvex-genchain: well-formed files, irreducible by
// construction in every family, the kanban line of the sizes known for it,
// and solved by the program to the steady state that a dense direct solve
// gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TextCompare.h"
#include "bench/ChainFamilies.h"
#include "bench/KanbanChain.h"

namespace {

using testsupport::maskVolatile;
using testsupport::Process;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::runProcess;
using testsupport::runProgram;
using testsupport::TempDir;

struct Edge {
  int to;
  double rate;
};

struct ReadChain {
  int start = 0;
  std::vector<std::vector<Edge>> rows;  // 0-based
};

// Reads a .arm file with its structural checks: rows in order, columns in
// range, closing zeros, positive rates, no self-loop, no column twice.
ReadChain readArm(const std::string& path) {
  std::ifstream in(path);
  ReadChain chain;
  int n = 0;
  in >> chain.start >> n;
  EXPECT_TRUE(in) << path;
  chain.rows.resize(n);
  for (int r = 0; r < n; ++r) {
    int row = 0;
    in >> row;
    EXPECT_EQ(row, r + 1) << path;
    std::set<int> seen;
    for (int column; in >> column && column != 0;) {
      double rate = 0;
      in >> rate;
      EXPECT_TRUE(column >= 1 && column <= n && column != r + 1) << path << " row " << row;
      EXPECT_TRUE(seen.insert(column).second) << path << " row " << row;
      EXPECT_GT(rate, 0) << path << " row " << row;
      chain.rows[r].push_back({column - 1, rate});
    }
    EXPECT_TRUE(in) << path << " row " << row;
  }
  return chain;
}

// All states reachable from state 0 along the edges, or against them.
bool reachesAll(const std::vector<std::vector<int>>& next) {
  std::vector<bool> seen(next.size(), false);
  std::vector<int> todo = {0};
  seen[0] = true;
  std::size_t count = 1;
  while (!todo.empty()) {
    const int s = todo.back();
    todo.pop_back();
    for (const int t : next[s]) {
      if (!seen[t]) {
        seen[t] = true;
        ++count;
        todo.push_back(t);
      }
    }
  }
  return count == next.size();
}

bool irreducible(const ReadChain& chain) {
  const std::size_t n = chain.rows.size();
  std::vector<std::vector<int>> forward(n);
  std::vector<std::vector<int>> backward(n);
  for (std::size_t r = 0; r < n; ++r) {
    for (const Edge& e : chain.rows[r]) {
      forward[r].push_back(e.to);
      backward[e.to].push_back(static_cast<int>(r));
    }
  }
  return reachesAll(forward) && reachesAll(backward);
}

TEST(GeneratedChainTest, BothFamiliesAreIrreducibleWithTheirShape) {
  TempDir dir;
  for (const ChainFamily family : {ChainFamily::Tandem, ChainFamily::Random}) {
    // 2, 3, 7 and 97 are prime: the tandem has a second queue of capacity 0.
    for (const std::int64_t n : {2, 3, 7, 12, 30, 97, 1000, 4096}) {
      const std::string name = std::string(chainFamilyName(family)) + std::to_string(n);
      SCOPED_TRACE(name);
      const ChainSummary summary = writeGeneratedChain(family, n, dir.path() + "/", name);
      const ReadChain chain = readArm(dir.file(name + ".arm"));
      ASSERT_EQ(static_cast<std::int64_t>(chain.rows.size()), n);
      EXPECT_EQ(chain.start, 1);
      EXPECT_TRUE(irreducible(chain));
      std::int64_t entries = 0;
      std::int64_t rows = 0;
      std::int64_t cols = 0;
      tandemShape(n, rows, cols);
      EXPECT_EQ(rows * cols, n);
      for (std::size_t r = 0; r < chain.rows.size(); ++r) {
        const auto size = static_cast<std::int64_t>(chain.rows[r].size());
        entries += size;
        if (family == ChainFamily::Tandem) {
          EXPECT_LE(size, 3);
          for (const Edge& e : chain.rows[r]) {
            EXPECT_LE(std::abs(e.to - static_cast<std::int64_t>(r)), cols + 1);
          }
        } else {
          EXPECT_GE(size, std::min<std::int64_t>(5, n - 1));
          EXPECT_LE(size, 8);
        }
      }
      EXPECT_EQ(summary.entries, entries);
    }
  }
}

// The same arguments write the same bytes.
TEST(GeneratedChainTest, FixedSeedsGiveTheSameFiles) {
  TempDir dir;
  for (const ChainFamily family : {ChainFamily::Tandem, ChainFamily::Random}) {
    writeGeneratedChain(family, 500, dir.path() + "/", "a");
    writeGeneratedChain(family, 500, dir.path() + "/", "b");
    for (const char* suffix : {".arm", ".var", ".pvtype"}) {
      EXPECT_EQ(readFile(dir.file(std::string("a") + suffix)),
                readFile(dir.file(std::string("b") + suffix)))
          << chainFamilyName(family) << suffix;
    }
  }
}

// pi Q = 0, sum pi = 1 by Gaussian elimination with partial pivoting on the
// transposed generator, the last equation replaced by the normalisation.
std::vector<double> denseSteadyState(const ReadChain& chain) {
  const std::size_t n = chain.rows.size();
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  for (std::size_t r = 0; r < n; ++r) {
    for (const Edge& e : chain.rows[r]) {
      a[e.to][r] += e.rate;
      a[r][r] -= e.rate;
    }
  }
  for (std::size_t c = 0; c <= n; ++c) a[n - 1][c] = 1.0;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (std::size_t k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
    }
  }
  std::vector<double> pi(n);
  for (std::size_t i = 0; i < n; ++i) pi[i] = a[i][n] / a[i][i];
  return pi;
}

// PV names and each state's reward (the sum of both components).
struct ReadRewards {
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;  // [pv][state]
};

ReadRewards readVar(const std::string& path, std::size_t states) {
  std::ifstream in(path);
  std::string header;
  std::getline(in, header);
  ReadRewards r;
  std::istringstream words(header);
  for (std::string name; words >> name;) r.names.push_back(name);
  r.values.assign(r.names.size(), std::vector<double>(states, 0.0));
  for (int s; in >> s;) {
    for (auto& pv : r.values) {
      double second = 0;
      double first = 0;
      in >> second >> first;
      pv[s - 1] = first + second;
    }
  }
  return r;
}

// The mean of every type-3 PV, as the program prints it, against the dense
// solve; the type-1 PV is left out of the results.
TEST(GeneratedChainTest, TheProgramSolvesBothFamilies) {
  for (const ChainFamily family : {ChainFamily::Tandem, ChainFamily::Random}) {
    const char* name = chainFamilyName(family);
    SCOPED_TRACE(name);
    TempDir dir;
    const ChainSummary summary = writeGeneratedChain(family, 60, dir.path() + "/", name);
    for (const bool jacobi : {false, true}) {
      std::vector<std::string> args = {"-P", "P", "-S", "S", "-E", name, "-G",
                                       dir.path() + "/", "-s", dir.path() + "/", "-a", "13",
                                       "-o", "results.txt"};
      if (jacobi) args.push_back("-j");
      const ProgramResult run = runProgram(dir.path(), args);
      ASSERT_EQ(run.status, 0) << run.err;
      // The one variable of type 1, named as left out. The tandem chain
      // contracts slowly (a factor near 0.98 a sweep), so at -a 13 its
      // estimated error is above ten times the accuracy: the warning and its
      // hint may come first.
      std::string notes = run.err;
      for (const char* opening : {"tarvex-iss: warning: the step test passed",
                                  "tarvex-iss: hint: more digits help"}) {
        if (notes.rfind(opening, 0) == 0) notes.erase(0, notes.find('\n') + 1);
      }
      EXPECT_EQ(notes, std::string("Not evaluated (type code other than 3): ") +
                           (family == ChainFamily::Tandem ? "arrivals" : "transient") + "\n");
      const std::string text = readFile(dir.file("results.txt"));
      EXPECT_NE(text.find("Number of states in process: 60\n"), std::string::npos);
      // The diagonal counts as one element per state.
      const std::string nonzero = std::to_string(summary.entries + summary.states);
      EXPECT_NE(text.find("Number of non-zero elements: " + nonzero + "\n"), std::string::npos);
      EXPECT_NE(text.find("Solution converged in "), std::string::npos);

      const ReadChain chain = readArm(dir.file(std::string(name) + ".arm"));
      const std::vector<double> pi = denseSteadyState(chain);
      const ReadRewards rewards = readVar(dir.file(std::string(name) + ".var"), pi.size());
      ASSERT_EQ(static_cast<int>(rewards.names.size()), summary.pvs);
      int reported = 0;
      for (std::size_t j = 0; j < rewards.names.size(); ++j) {
        const std::string key = "Performance variable :  " + rewards.names[j] + "\nMean                 :  ";
        const std::size_t at = text.find(key);
        if (at == std::string::npos) continue;
        ++reported;
        double expected = 0;
        for (std::size_t s = 0; s < pi.size(); ++s) expected += pi[s] * rewards.values[j][s];
        const double printed = std::stod(text.substr(at + key.size(), 20));
        EXPECT_NEAR(printed, expected, 1e-6 * std::max(1.0, std::fabs(expected)))
            << rewards.names[j] << (jacobi ? " jacobi" : " sor");
      }
      EXPECT_EQ(reported, summary.evaluated_pvs);
      EXPECT_EQ(text.find(rewards.names.back()), std::string::npos);
    }
  }
}

// The kanban line's states and transitions (off-diagonal entries of the
// generator; no two transitions of a marking reach the same marking, so
// either way of counting gives these) as the literature gives them. Four
// cards (454,475 / 3,979,850) take eight seconds here and are left out.
TEST(GeneratedChainTest, KanbanChainsHaveTheKnownSizes) {
  struct Size {
    int cards;
    std::int64_t states;
    std::int64_t transitions;
  };
  TempDir dir;
  for (const Size& size : {Size{1, 160, 616}, Size{2, 4600, 28120}, Size{3, 58400, 446400}}) {
    const std::string name = "kanban" + std::to_string(size.cards);
    SCOPED_TRACE(name);
    const ChainSummary summary = writeKanbanChain(size.cards, dir.path() + "/", name);
    EXPECT_EQ(summary.states, size.states);
    EXPECT_EQ(summary.entries, size.transitions);
    EXPECT_EQ(summary.pvs, 6);
    EXPECT_EQ(summary.evaluated_pvs, 6);
    if (size.cards > 2) continue;  // the smaller files are read back
    const ReadChain chain = readArm(dir.file(name + ".arm"));
    ASSERT_EQ(static_cast<std::int64_t>(chain.rows.size()), size.states);
    EXPECT_EQ(chain.start, 1);
    std::int64_t entries = 0;
    for (const auto& row : chain.rows) entries += static_cast<std::int64_t>(row.size());
    EXPECT_EQ(entries, size.transitions);
    EXPECT_TRUE(irreducible(chain));
  }
}

// One card: the program's steady state is the dense solve's, state by state,
// and so is every mean. Every part that enters the line leaves it, so the
// mean input and output rates (the throughputs) agree.
TEST(GeneratedChainTest, TheProgramSolvesTheKanbanChain) {
  TempDir dir;
  writeKanbanChain(1, dir.path() + "/", "kanban");
  const ProgramResult run = runProgram(
      dir.path(), {"-P", "P", "-S", "S", "-E", "kanban", "-G", dir.path() + "/", "-s",
                   dir.path() + "/", "-a", "12", "-o", "results.txt", "-V", "vector.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // all six variables are evaluated
  const std::string text = readFile(dir.file("results.txt"));
  EXPECT_NE(text.find("Number of states in process: 160\n"), std::string::npos);
  EXPECT_NE(text.find("Number of non-zero elements: 776\n"), std::string::npos);
  EXPECT_NE(text.find("Solution converged in "), std::string::npos);

  const ReadChain chain = readArm(dir.file("kanban.arm"));
  const std::vector<double> pi = denseSteadyState(chain);
  std::istringstream vector(readFile(dir.file("vector.txt")));
  double total = 0;
  std::size_t lines = 0;
  for (std::size_t state; vector >> state;) {
    char comma = 0;
    double p = 0;
    vector >> comma >> p;
    ASSERT_LT(state, pi.size());
    EXPECT_NEAR(p, pi[state], 1e-10) << "state " << state;
    total += p;
    ++lines;
  }
  EXPECT_EQ(lines, pi.size());
  EXPECT_NEAR(total, 1.0, 1e-12);

  const ReadRewards rewards = readVar(dir.file("kanban.var"), pi.size());
  ASSERT_EQ(rewards.names, (std::vector<std::string>{"machine1", "machine2", "machine3",
                                                     "machine4", "input", "output"}));
  std::vector<double> expected(rewards.names.size(), 0.0);
  for (std::size_t j = 0; j < expected.size(); ++j) {
    for (std::size_t s = 0; s < pi.size(); ++s) expected[j] += pi[s] * rewards.values[j][s];
    const std::string key = "Performance variable :  " + rewards.names[j] + "\nMean                 :  ";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << rewards.names[j];
    EXPECT_NEAR(std::stod(text.substr(at + key.size(), 20)), expected[j], 1e-6 * expected[j])
        << rewards.names[j];
  }
  EXPECT_GT(expected[4], 0.1);
  EXPECT_NEAR(expected[4], expected[5], 1e-12);
}

// The kanban command takes a card count, refused with the range outside it,
// before any file is written.
TEST(GeneratedChainTest, KanbanCommandLine) {
  TempDir dir;
  const auto genchain = [&](const std::string& cards) {
    Process process;
    process.argv = {TARVEX_GENCHAIN_PATH, "kanban", cards, dir.path() + "/out"};
    return runProcess(process);
  };
  for (const char* bad : {"0", "8", "two", "1.5", ""}) {
    const ProgramResult run = genchain(bad);
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find(std::string("CARDS must be a whole number from 1 to 7, not '") + bad +
                           "'\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  }
  const ProgramResult run = genchain("1");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "kanban 160 states 616 entries 6 pvs 6 evaluated: " + dir.path() +
                         "/out/kanban.arm .var .pvtype\n");
}

// TARVEX_THREADS reaches the evaluation: one thread or several, the run
// writes the same results, CSV and plot files.
TEST(GeneratedChainTest, EvaluationThreadsLeaveTheFilesAsTheyAre) {
  TempDir dir;
  writeGeneratedChain(ChainFamily::Tandem, 3000, dir.path() + "/", "tandem");
  std::vector<std::string> outputs;
  for (const char* threads : {"1", "2", "3"}) {
    const std::string out = dir.file(std::string("out") + threads);
    std::filesystem::create_directory(out);
    const ProgramResult run = runProgram(
        dir.path(), {"-P", "P", "-S", "S", "-E", "tandem", "-G", dir.path() + "/", "-s", out + "/",
                     "-o", out + "/results.txt", "-m", "50"},
        {std::string("TARVEX_THREADS=") + threads});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string files;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.insert(entry.path().filename().string());
    for (const std::string& name : names) {
      const std::string text = readFile(out + "/" + name);
      files += name + "\n" + (name == "results.txt" ? maskVolatile(text) : text);
    }
    outputs.push_back(files);
  }
  EXPECT_NE(outputs[0].find("tandem.sor.balance.cdf.splot\n"), std::string::npos);
  EXPECT_TRUE(outputs[1] == outputs[0]);
  EXPECT_TRUE(outputs[2] == outputs[0]);
}

}  // namespace
