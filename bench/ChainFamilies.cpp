/*
 * Writes the three flat files of a generated chain: writeTandemArm or writeRandomArm writes the
 * .arm rows, writeVar writes one reward record per state, and writePVType writes fixed type
 * tables. Every pseudo-random value comes from a splitmix64 sequence with a fixed seed, and each
 * writer draws in a fixed order, so one family and size always give the same bytes. Both families
 * fill the same eleven PV slots, with their own names and decimals; slot kTransientPV is the one
 * type-1 PV. writeGeneratedChain checks the size, runs the three writers in turn and reports the
 * counts.
 */
#include "bench/ChainFamilies.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "bench/ArmRow.h"
#include "bench/TextWriter.h"

namespace {

// Each use has its own seed, so the tandem rates, the random rates and the random rewards never
// share a sequence.
constexpr std::uint64_t kTandemSeed = 20261212;
constexpr std::uint64_t kRandomSeed = 20261213;
constexpr std::uint64_t kRewardSeed = 20261214;

// splitmix64: small, fast, and the same sequence everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in lo .. hi (both included); the bias of the modulo is of no
  // concern for test data.
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    // There are hi - lo + 1 values: between(8000, 12000) takes next() mod 4001 and adds 8000.
    return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }

 private:
  std::uint64_t state_;
};

// One generator step on x gives a state's hash without a running sequence, so a state's rewards do
// not depend on the states before it.
std::uint64_t mix(std::uint64_t x) {
  Random r(x);
  return r.next();
}

std::int64_t writeTandemArm(const std::string& path, std::int64_t n) {
  std::int64_t rows = 0;
  std::int64_t cols = 0;
  tandemShape(n, rows, cols);
  TextWriter out(path);
  out.put("1 ");
  out.putInt(n);
  out.put('\n');
  Random random(kTandemSeed);
  std::int64_t entries = 0;
  for (std::int64_t s = 0; s < n; ++s) {
    const std::int64_t a = s / cols;
    const std::int64_t b = s % cols;
    // Drawn for every state, used or not, so that a state's rates do not
    // depend on its neighbours.
    const std::int64_t arrival = random.between(8000, 12000);
    const std::int64_t service1 = random.between(10000, 16000);
    const std::int64_t service2 = random.between(11000, 17000);
    std::array<ArmEntry, 3> row{};
    int count = 0;
    // With n = 12 (rows 4, cols 3), state s = 4 is (1, 1). Its first-queue service goes to 2 = (0,
    // 2), its second-queue service to 3 = (1, 0) and its arrival to 7 = (2, 1). The row is written
    // as 5 with columns 3, 4 and 8.
    if (a > 0) {
      // Moved on to the second queue, or lost when it is full.
      row[count++] = {b < cols - 1 ? s - cols + 1 : s - cols, service1};
    }
    if (b > 0) row[count++] = {s - 1, service2};
    if (a < rows - 1) row[count++] = {s + cols, arrival};
    // writeArmRow writes the entries in the given order, and a row record needs ascending columns.
    sortByColumn(row.data(), count);
    writeArmRow(out, s, row.data(), count);
    entries += count;
  }
  out.close();
  return entries;
}

std::int64_t writeRandomArm(const std::string& path, std::int64_t n) {
  TextWriter out(path);
  out.put("1 ");
  out.putInt(n);
  out.put('\n');
  Random random(kRandomSeed);
  std::int64_t entries = 0;
  for (std::int64_t s = 0; s < n; ++s) {
    std::array<ArmEntry, 8> row{};
    // The wrap sends the last state to 0, which closes the cycle.
    const std::int64_t successor = (s + 1) % n;
    row[0] = {successor, random.between(5000, 30000)};
    // A small chain has fewer other states than extra transitions.
    const int extra = static_cast<int>(std::min<std::int64_t>(random.between(4, 7), n - 2));
    int count = 1;
    // Draws until the row has enough distinct targets. A draw equal to s, or to any column already
    // in the row (the successor included), is dropped and costs one draw.
    while (count < 1 + extra) {
      const std::int64_t target = random.between(0, n - 1);
      bool taken = target == s;
      for (int k = 0; k < count && !taken; ++k) taken = row[k].column == target;
      if (!taken) row[count++] = {target, random.between(5000, 30000)};
    }
    sortByColumn(row.data(), count);
    writeArmRow(out, s, row.data(), count);
    entries += count;
  }
  out.close();
  return entries;
}

// One PV: its name, type, and the reward of a state as two fixed-point
// components with `decimals` decimals.
struct Reward {
  std::int64_t first = 0;
  std::int64_t second = 0;
};

constexpr int kPVs = 11;
constexpr int kTransientPV = 10;  // type 1, the only one not of type 3
constexpr double kTransientTime = 10.0;

constexpr std::array<const char*, kPVs> kTandemNames = {
    "queue1", "queue2", "customers", "blocked", "empty",   "busy1",
    "busy2",  "cost",   "band",      "balance", "arrivals"};
constexpr std::array<const char*, kPVs> kRandomNames = {
    "mod2", "mod3", "mod4",     "mod5",   "mod6",     "mod7",
    "mod8", "cost", "fraction", "signed", "transient"};
// Decimals of each PV's components.
constexpr std::array<int, kPVs> kTandemDecimals = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
constexpr std::array<int, kPVs> kRandomDecimals = {0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0};

// a and b are as in the .arm writer. With cols 3, s = 7 gives a = 2 and b = 1: customers 3, cost
// {30, 5} written as 3.0 and 0.5, band 0, balance 1.
void tandemRewards(std::int64_t s, std::int64_t cols, std::array<Reward, kPVs>& r) {
  const std::int64_t a = s / cols;
  const std::int64_t b = s % cols;
  r[0] = {a, 0};
  r[1] = {b, 0};
  r[2] = {a + b, 0};
  r[3] = {b == cols - 1 ? 1 : 0, 0};
  r[4] = {a + b == 0 ? 1 : 0, 0};
  r[5] = {a > 0 ? 1 : 0, 0};
  r[6] = {b > 0 ? 1 : 0, 0};
  r[7] = {15 * a, 5};  // 1.5 per waiting customer plus a fixed 0.5
  r[8] = {(a + b) / 10, 0};
  r[9] = {a - b, 0};
  r[10] = {a, 0};
}

void randomRewards(std::int64_t s, std::array<Reward, kPVs>& r) {
  // Each PV reads the one hash at its own shift; slot j of the first seven takes a value mod j +
  // 2, so the values run from 0..1 up to 0..7.
  const std::uint64_t h = mix(kRewardSeed ^ static_cast<std::uint64_t>(s));
  for (int j = 0; j < 7; ++j) {
    r[j] = {static_cast<std::int64_t>((h >> (4 * j)) % static_cast<std::uint64_t>(j + 2)), 0};
  }
  r[7] = {15 * static_cast<std::int64_t>((h >> 28) % 5), 5};
  // 0 .. 999 written with three decimals, so this reward lies in 0.000 .. 0.999.
  r[8] = {static_cast<std::int64_t>((h >> 32) % 1000), 0};
  // Gives -2 .. 2.
  r[9] = {static_cast<std::int64_t>((h >> 42) % 5) - 2, 0};
  r[10] = {static_cast<std::int64_t>((h >> 48) % 3), 0};
}

void writeVar(const std::string& path, ChainFamily family, std::int64_t n) {
  const auto& names = family == ChainFamily::Tandem ? kTandemNames : kRandomNames;
  const auto& decimals = family == ChainFamily::Tandem ? kTandemDecimals : kRandomDecimals;
  std::int64_t rows = 0;
  std::int64_t cols = 0;
  if (family == ChainFamily::Tandem) tandemShape(n, rows, cols);
  TextWriter out(path);
  // A header line of the eleven names, separated by spaces.
  for (int j = 0; j < kPVs; ++j) {
    out.put(names[j]);
    out.put(j + 1 < kPVs ? ' ' : '\n');
  }
  std::array<Reward, kPVs> rewards;
  for (std::int64_t s = 0; s < n; ++s) {
    if (family == ChainFamily::Tandem) {
      tandemRewards(s, cols, rewards);
    } else {
      randomRewards(s, rewards);
    }
    // Records are numbered from 1 and carry 22 values, two per PV.
    out.putInt(s + 1);
    // A record lists the second component of each PV before the first.
    for (int j = 0; j < kPVs; ++j) {
      out.put(' ');
      out.putFixed(rewards[j].second, decimals[j]);
      out.put(' ');
      out.putFixed(rewards[j].first, decimals[j]);
    }
    out.put('\n');
  }
  out.close();
}

void writePVType(const std::string& path, ChainFamily family) {
  const auto& names = family == ChainFamily::Tandem ? kTandemNames : kRandomNames;
  TextWriter out(path);
  out.put("Version:1\nNumPV:");
  out.putInt(kPVs);
  out.put('\n');
  for (int j = 0; j < kPVs; ++j) {
    out.put("Name:");
    out.put(names[j]);
    // Only the transient PV gets a time point, with start and stop both at kTransientTime; the
    // others are type 3 with no times.
    if (j == kTransientPV) {
      out.put("\nType:1\nNumTimes:1\nStart:");
      out.putInt(static_cast<std::int64_t>(kTransientTime));
      out.put("\nStop:");
      out.putInt(static_cast<std::int64_t>(kTransientTime));
      out.put('\n');
    } else {
      out.put("\nType:3\nNumTimes:0\n");
    }
  }
  out.close();
}

}  // namespace

// family is left unchanged when the name is not recognised.
bool parseChainFamily(const std::string& name, ChainFamily& family) {
  if (name == "tandem") {
    family = ChainFamily::Tandem;
    return true;
  }
  if (name == "random") {
    family = ChainFamily::Random;
    return true;
  }
  return false;
}

const char* chainFamilyName(ChainFamily family) {
  // Any value other than Tandem gives "random".
  return family == ChainFamily::Tandem ? "tandem" : "random";
}

void tandemShape(std::int64_t states, std::int64_t& rows, std::int64_t& cols) {
  cols = 1;
  // Stops at the square root. 12 tries 1, 2 and 3 and keeps 3 (rows 4); 1,000,000 gives 1000 by
  // 1000; a prime keeps cols 1, so every state has b = 0.
  for (std::int64_t d = 1; d * d <= states; ++d) {
    if (states % d == 0) cols = d;
  }
  rows = states / cols;
}

ChainSummary writeGeneratedChain(ChainFamily family, std::int64_t states,
                                 const std::string& directory, const std::string& experiment) {
  // Checked before any file is opened, so a size outside the range creates nothing.
  if (states < 2 || states > kMaxGeneratedStates) {
    throw std::runtime_error("the number of states must lie between 2 and " +
                             std::to_string(kMaxGeneratedStates));
  }
  const std::string base = directory + experiment;
  ChainSummary summary;
  summary.states = states;
  summary.entries = family == ChainFamily::Tandem ? writeTandemArm(base + ".arm", states)
                                                  : writeRandomArm(base + ".arm", states);
  writeVar(base + ".var", family, states);
  writePVType(base + ".pvtype", family);
  summary.pvs = kPVs;
  // The type-1 PV is not counted, since a steady-state run leaves it out.
  summary.evaluated_pvs = kPVs - 1;
  return summary;
}
