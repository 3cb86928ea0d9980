// The chains of tarvex-genchain: well-formed files, irreducible by
// construction in both families, and solved by the program to the steady
// state that a dense direct solve gives.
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

namespace {

using testsupport::maskVolatile;
using testsupport::ProgramResult;
using testsupport::readFile;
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
