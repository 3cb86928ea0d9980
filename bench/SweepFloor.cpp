// sweep_floor: the plain-loop floor of one SOR and one Jacobi sweep over a
// chain on disk, for the whole-run table of scripts/bench.sh. Reads the .arm
// file with its own minimal parser, stores the entries in compressed columns
// (rows ascending within a column, as the program's switch leaves them) and
// times (in CPU time) sweeps that do the solvers' arithmetic in the solvers' order on
// plain arrays, on one thread.
//
//   sweep_floor DIRECTORY/EXPERIMENT
//
// prints: entries <count> sor_ns_per_entry <x> jacobi_ns_per_entry <y>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Columns {
  int n = 0;
  std::vector<std::int64_t> start;  // n + 1
  std::vector<int> row;
  std::vector<double> rate;
  std::vector<double> diagonal;  // reciprocal of minus the row sums
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "sweep_floor: %s\n", message.c_str());
  std::exit(1);
}

std::string readAll(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) fail("cannot open " + path);
  std::string text;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
  std::fclose(f);
  return text;
}

class Tokens {
 public:
  explicit Tokens(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}
  template <class T>
  T next() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
    T value{};
    const auto [stop, error] = std::from_chars(p_, end_, value);
    if (error != std::errc()) fail("malformed number in the .arm file");
    p_ = stop;
    return value;
  }

 private:
  const char* p_;
  const char* end_;
};

Columns load(const std::string& base) {
  Columns c;
  std::vector<int> fromRow;
  std::vector<int> toColumn;
  std::vector<double> rates;
  {
    const std::string text = readAll(base + ".arm");
    Tokens t(text);
    t.next<int>();  // initial state
    c.n = t.next<int>();
    for (int r = 0; r < c.n; ++r) {
      if (t.next<int>() != r + 1) fail("rows out of order");
      for (int column; (column = t.next<int>()) != 0;) {
        fromRow.push_back(r);
        toColumn.push_back(column - 1);
        rates.push_back(t.next<double>());
      }
    }
  }
  const std::size_t m = rates.size();
  c.start.assign(static_cast<std::size_t>(c.n) + 1, 0);
  std::vector<double> rowSum(c.n, 0.0);
  for (std::size_t k = 0; k < m; ++k) {
    ++c.start[toColumn[k] + 1];
    if (fromRow[k] != toColumn[k]) rowSum[fromRow[k]] -= rates[k];
  }
  for (int i = 0; i < c.n; ++i) c.start[i + 1] += c.start[i];
  c.row.resize(m);
  c.rate.resize(m);
  std::vector<std::int64_t> fill(c.start.begin(), c.start.end() - 1);
  for (std::size_t k = 0; k < m; ++k) {
    const std::int64_t at = fill[toColumn[k]]++;
    c.row[at] = fromRow[k];
    c.rate[at] = rates[k];
  }
  c.diagonal.resize(c.n);
  for (int i = 0; i < c.n; ++i) c.diagonal[i] = 1.0 / rowSum[i];
  return c;
}

// The SOR floor: each component takes the newest values of the others.
double sorSweep(const Columns& c, double* x, double weight, double oneMinusWeight) {
  const std::int64_t* start = c.start.data();
  const int* rows = c.row.data();
  const double* rates = c.rate.data();
  const double* d = c.diagonal.data();
  double maxDiff = 0;
  for (int i = 0; i < c.n; ++i) {
    double sum = 0;
    for (std::int64_t k = start[i]; k < start[i + 1]; ++k) {
      if (rows[k] != i) sum = rates[k] * x[rows[k]] + sum;
    }
    const double old = x[i];
    const double value = (-weight * sum) * d[i] + oneMinusWeight * old;
    x[i] = value;
    maxDiff = std::max(maxDiff, std::fabs(value - old));
  }
  return maxDiff;
}

// The Jacobi floor: accumulate every column from the previous iterate, then
// update, on one thread.
double jacobiSweep(const Columns& c, double* x, double* acc, double weight, double oneMinusWeight) {
  const std::int64_t* start = c.start.data();
  const int* rows = c.row.data();
  const double* rates = c.rate.data();
  const double* d = c.diagonal.data();
  for (int col = 0; col < c.n; ++col) {
    double a = acc[col];
    for (std::int64_t k = start[col]; k < start[col + 1]; ++k) {
      if (rows[k] != col) a = rates[k] * x[rows[k]] + a;
    }
    acc[col] = a;
  }
  double maxDiff = 0;
  for (int i = 0; i < c.n; ++i) {
    const double old = x[i];
    const double value = (-weight * acc[i]) * d[i] + oneMinusWeight * old;
    x[i] = value;
    acc[i] = 0;
    maxDiff = std::max(maxDiff, std::fabs(value - old));
  }
  return maxDiff;
}

// CPU time of this thread: on a shared machine wall time would mostly
// measure the other jobs.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Seconds per sweep: the best of three timed batches after a warm-up, each
// batch long enough (about 0.2 s) to dwarf the clock's resolution.
template <class Sweep>
double secondsPerSweep(Sweep sweep) {
  double guard = sweep();
  const double once = threadSeconds();
  guard += sweep();
  const double single = threadSeconds() - once;
  const int batch = std::max(1, static_cast<int>(0.2 / std::max(single, 1e-6)));
  double best = single;
  for (int r = 0; r < 3; ++r) {
    const double t0 = threadSeconds();
    for (int s = 0; s < batch; ++s) guard += sweep();
    best = std::min(best, (threadSeconds() - t0) / batch);
  }
  if (guard < 0) std::puts("");  // keeps the sweeps from being optimised away
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY/EXPERIMENT\n", argv[0]);
    return 2;
  }
  const Columns c = load(argv[1]);
  const double entries = static_cast<double>(c.rate.size());
  std::vector<double> x(c.n, 1.0 / c.n);
  const double sor = secondsPerSweep([&] { return sorSweep(c, x.data(), 1.0, 0.0); });
  std::fill(x.begin(), x.end(), 1.0 / c.n);
  std::vector<double> acc(c.n, 0.0);
  const double jacobi =
      secondsPerSweep([&] { return jacobiSweep(c, x.data(), acc.data(), 1.0, 0.0); });
  std::printf("entries %lld sor_ns_per_entry %.4f jacobi_ns_per_entry %.4f\n",
              static_cast<long long>(c.rate.size()), sor / entries * 1e9, jacobi / entries * 1e9);
  return 0;
}
