#include "MpiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <sstream>

#include "support/Files.h"
#include "support/ProcessRunner.h"

using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::writeFile;

void writeChain(const std::string& dir, const std::string& name, const TestChain& chain) {
  std::vector<std::vector<Transition>> rows(static_cast<std::size_t>(chain.states));
  for (const Transition& t : chain.transitions) rows[static_cast<std::size_t>(t.from)].push_back(t);
  std::ostringstream arm;
  arm.precision(17);
  arm << "1 " << chain.states << "\n";
  for (int i = 0; i < chain.states; ++i) {
    arm << i + 1;
    for (const Transition& t : rows[static_cast<std::size_t>(i)]) arm << ' ' << t.to + 1 << ' ' << t.rate;
    arm << " 0\n";
  }
  writeFile(dir + "/" + name + ".arm", arm.str());

  std::ostringstream var;
  var.precision(17);
  for (std::size_t j = 0; j < chain.pv_names.size(); ++j) var << (j ? " " : "") << chain.pv_names[j];
  var << "\n";
  for (int i = 0; i < chain.states; ++i) {
    var << i + 1;
    // The two components of each value: the value itself and 0.
    for (const auto& values : chain.pv_values) var << ' ' << values[static_cast<std::size_t>(i)] << " 0";
    var << "\n";
  }
  writeFile(dir + "/" + name + ".var", var.str());

  std::ostringstream types;
  types << "Version:1\nNumPV:" << chain.pv_names.size() << "\n";
  for (const std::string& pv : chain.pv_names) types << "Name:" << pv << "\nType:3\nNumTimes:0\n";
  writeFile(dir + "/" + name + ".pvtype", types.str());
}

TestChain randomChain(int states, int extra, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> state(0, states - 1);
  std::uniform_real_distribution<double> rate(0.1, 10.0);
  TestChain chain;
  chain.states = states;
  for (int i = 0; i < states; ++i) {
    chain.transitions.push_back({i, (i + 1) % states, rate(random)});
    for (int k = 0; k < extra; ++k) {
      const int to = state(random);
      if (to != i) chain.transitions.push_back({i, to, rate(random)});
    }
  }
  chain.pv_names = {"index", "mod7", "noise"};
  chain.pv_values.assign(3, std::vector<double>(static_cast<std::size_t>(states)));
  for (int i = 0; i < states; ++i) {
    chain.pv_values[0][static_cast<std::size_t>(i)] = i;
    chain.pv_values[1][static_cast<std::size_t>(i)] = i % 7;
    chain.pv_values[2][static_cast<std::size_t>(i)] = rate(random);
  }
  return chain;
}

TestChain tandemQueue(int b1, int b2, double lambda, double mu1, double mu2) {
  TestChain chain;
  chain.states = (b1 + 1) * (b2 + 1);
  auto index = [&](int n1, int n2) { return n1 * (b2 + 1) + n2; };
  chain.pv_names = {"index", "n1", "n2"};
  chain.pv_values.assign(3, std::vector<double>(static_cast<std::size_t>(chain.states)));
  for (int n1 = 0; n1 <= b1; ++n1) {
    for (int n2 = 0; n2 <= b2; ++n2) {
      const int i = index(n1, n2);
      if (n1 < b1) chain.transitions.push_back({i, index(n1 + 1, n2), lambda});
      if (n1 > 0 && n2 < b2) {
        chain.transitions.push_back({i, index(n1 - 1, n2 + 1), mu1 * std::min(n1, 2)});
      }
      if (n2 > 0) chain.transitions.push_back({i, index(n1, n2 - 1), mu2});
      chain.pv_values[0][static_cast<std::size_t>(i)] = i;
      chain.pv_values[1][static_cast<std::size_t>(i)] = n1;
      chain.pv_values[2][static_cast<std::size_t>(i)] = n2;
    }
  }
  return chain;
}

std::vector<double> denseSteadyState(const TestChain& chain) {
  const std::size_t n = static_cast<std::size_t>(chain.states);
  // Rows of Qᵀ, the last one replaced by the normalisation.
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  for (const Transition& t : chain.transitions) {
    if (t.from == t.to) continue;
    a[static_cast<std::size_t>(t.to)][static_cast<std::size_t>(t.from)] += t.rate;
    a[static_cast<std::size_t>(t.from)][static_cast<std::size_t>(t.from)] -= t.rate;
  }
  for (std::size_t j = 0; j <= n; ++j) a[n - 1][j] = 1.0;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    for (std::size_t i = k + 1; i < n; ++i) {
      if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
    }
    std::swap(a[k], a[pivot]);
    for (std::size_t i = k + 1; i < n; ++i) {
      const double factor = a[i][k] / a[k][k];
      for (std::size_t j = k; j <= n; ++j) a[i][j] -= factor * a[k][j];
    }
  }
  std::vector<double> x(n);
  for (std::size_t k = n; k-- > 0;) {
    double sum = a[k][n];
    for (std::size_t j = k + 1; j < n; ++j) sum -= a[k][j] * x[j];
    x[k] = sum / a[k][k];
  }
  return x;
}

ProgramResult runMpi(const std::string& cwd, int ranks, const std::vector<std::string>& args,
                     const std::vector<std::string>& wrapper, bool err_on_terminal) {
  return runMpiProgram(TARVEX_ISS_MPI_PATH, cwd, ranks, args, wrapper, err_on_terminal);
}

ProgramResult runMpiProgram(const std::string& program, const std::string& cwd, int ranks,
                            const std::vector<std::string>& args,
                            const std::vector<std::string>& wrapper, bool err_on_terminal) {
  testsupport::Process process;
  process.err_on_terminal = err_on_terminal;
  // The limit only turns a hang into a failure; it is far above any real run
  // so that a loaded machine (parallel builds, several test runs at once,
  // sanitized ranks) never ends a slow but sound run. SIGKILL follows if
  // mpirun does not end on SIGTERM.
  process.argv = wrapper;
  for (const std::string& word :
       {std::string("/usr/bin/timeout"), std::string("-k"), std::string("10"),
        std::to_string(kMpiRunLimit), std::string(TARVEX_MPIEXEC), std::string("-n"),
        std::to_string(ranks), program}) {
    process.argv.push_back(word);
  }
  process.argv.insert(process.argv.end(), args.begin(), args.end());
  process.cwd = cwd;
  // MPI keeps memory to the end on purpose; a sanitized build must not take
  // that for leaks. Root may run the ranks (containers, CI).
  std::string asan = "ASAN_OPTIONS=";
  if (const char* given = std::getenv("ASAN_OPTIONS")) asan += std::string(given) + ":";
  asan += "detect_leaks=0";
  // Several jobs run at once on few cores: mpirun counts only its own job
  // against the cores, so it must be allowed more ranks than free slots, and
  // a rank waiting for another gives up the core instead of spinning on it.
  process.env = {asan, "OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1",
                 "OMPI_MCA_rmaps_base_oversubscribe=1", "OMPI_MCA_mpi_yield_when_idle=1"};
  // mpirun forwards standard input to rank 0; the solver reads none, and the
  // runner gives it none.
  ProgramResult result = testsupport::runProcess(process);
  // timeout's own status: say so, or a hang reads as a wrong status.
  if (result.status == 124) {
    result.err += "\n[mpirun did not end within " + std::to_string(kMpiRunLimit) +
                  " seconds and was killed]\n";
  }
  return result;
}

std::vector<std::pair<double, double>> splotPoints(const std::string& path) {
  std::istringstream in(readFile(path));
  std::string line;
  while (std::getline(in, line) && line != "New Points") {
  }
  std::vector<std::pair<double, double>> points;
  while (std::getline(in, line) && !line.empty()) {
    double x = 0;
    double y = 0;
    if (std::sscanf(line.c_str(), "%lf, %lf", &x, &y) == 2) points.emplace_back(x, y);
  }
  return points;
}

std::pair<double, double> moments(const std::vector<std::pair<double, double>>& points) {
  double mean = 0;
  double second = 0;
  for (const auto& [x, p] : points) {
    mean += x * p;
    second += x * x * p;
  }
  return {mean, second - mean * mean};
}

std::string lineStartingWith(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return "";
}

namespace mpitest {

std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), root).string()] =
          readFile(entry.path().string());
    }
  }
  return files;
}

std::vector<testsupport::ProgramResult> runAll(
    const std::vector<std::unique_ptr<testsupport::TempDir>>& dirs, int ranks,
    const std::vector<std::vector<std::string>>& args) {
  constexpr std::size_t kAtOnce = 6;
  std::vector<testsupport::ProgramResult> results;
  for (std::size_t first = 0; first < args.size(); first += kAtOnce) {
    std::vector<std::future<testsupport::ProgramResult>> runs;
    for (std::size_t i = first; i < std::min(args.size(), first + kAtOnce); ++i) {
      runs.push_back(std::async(std::launch::async,
                                [&, i] { return runMpi(dirs[i]->path(), ranks, args[i]); }));
    }
    for (auto& run : runs) results.push_back(run.get());
  }
  return results;
}

}  // namespace mpitest
