#include "bench/KanbanChain.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "bench/ArmRow.h"
#include "bench/TextWriter.h"

namespace {

// A marking in 64 bits: place p of station s holds its tokens in the four
// bits from 4 * (4 * s + p); no place holds more than kMaxKanbanCards < 16.
enum Place { kMachine = 0, kBack = 1, kFinished = 2, kCards = 3 };
constexpr int kStations = 4;

constexpr std::uint64_t token(int station, Place place) {
  return std::uint64_t{1} << (4 * (4 * station + place));
}

int tokens(std::uint64_t marking, int station, Place place) {
  return static_cast<int>((marking >> (4 * (4 * station + place))) & 15);
}

// A transition takes one token from each place of `take` and puts one on
// each place of `give` (both sums of token()).
struct Transition {
  std::uint64_t take;
  std::uint64_t give;
  std::int64_t rate;  // in units of 1e-4
};

constexpr std::int64_t kInputRate = 10000;
constexpr std::int64_t kOutputRate = 9000;
constexpr std::array<std::int64_t, kStations> kFailRates = {3000, 4000, 3500, 2500};
constexpr std::array<std::int64_t, kStations> kFinishRates = {8000, 9000, 8500, 7500};
constexpr std::array<std::int64_t, kStations> kReturnRates = {5000, 6000, 5500, 4500};
constexpr std::int64_t kForkRate = 6000;
constexpr std::int64_t kJoinRate = 7000;

constexpr int kTransitions = 4 + 3 * kStations;

std::array<Transition, kTransitions> transitions() {
  std::array<Transition, kTransitions> t{};
  int k = 0;
  t[k++] = {token(0, kCards), token(0, kMachine), kInputRate};
  for (int s = 0; s < kStations; ++s) {
    t[k++] = {token(s, kMachine), token(s, kBack), kFailRates[s]};
    t[k++] = {token(s, kMachine), token(s, kFinished), kFinishRates[s]};
    t[k++] = {token(s, kBack), token(s, kMachine), kReturnRates[s]};
  }
  t[k++] = {token(0, kFinished) + token(1, kCards) + token(2, kCards),
            token(0, kCards) + token(1, kMachine) + token(2, kMachine), kForkRate};
  t[k++] = {token(1, kFinished) + token(2, kFinished) + token(3, kCards),
            token(1, kCards) + token(2, kCards) + token(3, kMachine), kJoinRate};
  t[k++] = {token(3, kFinished), token(3, kCards), kOutputRate};
  return t;
}

// Enabled when every place it takes from holds a token. The lowest bit of
// each 4-bit place of `nonEmpty` is set when the place holds any token.
bool enabled(const Transition& t, std::uint64_t marking) {
  const std::uint64_t nonEmpty =
      (marking | marking >> 1 | marking >> 2 | marking >> 3) & 0x1111111111111111ull;
  return (nonEmpty & t.take) == t.take;
}

// Taking cannot borrow from the next place (each holds a token) and giving
// cannot carry into it (a station's places hold N < 16 tokens together).
std::uint64_t fire(const Transition& t, std::uint64_t marking) {
  return marking - t.take + t.give;
}

// The reached markings in the order they were numbered, and an open-address
// hash table from marking to number: 8 bytes a state for the marking and
// 8 to 16 for the table at a load of a quarter to a half.
class MarkingNumbers {
 public:
  MarkingNumbers() : slots_(std::size_t{1} << 10, 0) {}

  std::int64_t size() const { return static_cast<std::int64_t>(markings_.size()); }
  std::uint64_t marking(std::int64_t number) const {
    return markings_[static_cast<std::size_t>(number)];
  }

  // The number of `marking`, the next free one when it is new.
  std::int64_t numberOf(std::uint64_t marking) {
    std::size_t at = home(marking);
    for (; slots_[at] != 0; at = (at + 1) & mask()) {
      if (markings_[slots_[at] - 1] == marking) return slots_[at] - 1;
    }
    markings_.push_back(marking);
    slots_[at] = static_cast<std::uint32_t>(markings_.size());
    if (2 * markings_.size() > slots_.size()) grow();
    return size() - 1;
  }

  // The number of a marking that has one.
  std::int64_t find(std::uint64_t marking) const {
    for (std::size_t at = home(marking); slots_[at] != 0; at = (at + 1) & mask()) {
      if (markings_[slots_[at] - 1] == marking) return slots_[at] - 1;
    }
    throw std::logic_error("a successor of a reached marking was not numbered");
  }

 private:
  std::size_t mask() const { return slots_.size() - 1; }
  // The finaliser of splitmix64 spreads the few changing bits of a marking.
  std::size_t home(std::uint64_t marking) const {
    std::uint64_t z = marking;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(z ^ (z >> 31)) & mask();
  }
  void grow() {
    slots_.assign(2 * slots_.size(), 0);
    for (std::size_t k = 0; k < markings_.size(); ++k) {
      std::size_t at = home(markings_[k]);
      while (slots_[at] != 0) at = (at + 1) & mask();
      slots_[at] = static_cast<std::uint32_t>(k + 1);
    }
  }

  std::vector<std::uint32_t> slots_;  // state number + 1; 0 is empty
  std::vector<std::uint64_t> markings_;
};

std::uint64_t initialMarking(int cards) {
  std::uint64_t marking = 0;
  for (int s = 0; s < kStations; ++s) marking += static_cast<std::uint64_t>(cards) * token(s, kCards);
  return marking;
}

// Breadth-first from the initial marking: a state is numbered when it is
// first reached, and states are expanded in number order.
MarkingNumbers reachableMarkings(int cards) {
  const auto net = transitions();
  MarkingNumbers numbers;
  numbers.numberOf(initialMarking(cards));
  for (std::int64_t s = 0; s < numbers.size(); ++s) {
    const std::uint64_t marking = numbers.marking(s);
    for (const Transition& t : net) {
      if (enabled(t, marking)) numbers.numberOf(fire(t, marking));
    }
  }
  return numbers;
}

std::int64_t writeArm(const std::string& path, const MarkingNumbers& numbers) {
  const auto net = transitions();
  TextWriter out(path);
  out.put("1 ");
  out.putInt(numbers.size());
  out.put('\n');
  std::int64_t entries = 0;
  for (std::int64_t s = 0; s < numbers.size(); ++s) {
    const std::uint64_t marking = numbers.marking(s);
    std::array<ArmEntry, kTransitions> row{};
    int count = 0;
    for (const Transition& t : net) {
      // Every successor of a reached marking is numbered.
      if (enabled(t, marking)) row[count++] = {numbers.find(fire(t, marking)), t.rate};
    }
    sortByColumn(row.data(), count);
    writeArmRow(out, s, row.data(), count);
    entries += count;
  }
  out.close();
  return entries;
}

constexpr int kPVs = 6;
constexpr std::array<const char*, kPVs> kNames = {"machine1", "machine2", "machine3",
                                                  "machine4", "input",    "output"};

void writeVar(const std::string& path, const MarkingNumbers& numbers) {
  TextWriter out(path);
  for (int j = 0; j < kPVs; ++j) {
    out.put(kNames[j]);
    out.put(j + 1 < kPVs ? ' ' : '\n');
  }
  for (std::int64_t s = 0; s < numbers.size(); ++s) {
    const std::uint64_t marking = numbers.marking(s);
    out.putInt(s + 1);
    // A record lists the second component of each PV before the first.
    for (int station = 0; station < kStations; ++station) {
      out.put(" 0 ");
      out.putInt(tokens(marking, station, kMachine));
    }
    out.put(" 0 ");
    out.putFixed(tokens(marking, 0, kCards) > 0 ? kInputRate : 0, kRateDecimals);
    out.put(" 0 ");
    out.putFixed(tokens(marking, 3, kFinished) > 0 ? kOutputRate : 0, kRateDecimals);
    out.put('\n');
  }
  out.close();
}

void writePVType(const std::string& path) {
  TextWriter out(path);
  out.put("Version:1\nNumPV:");
  out.putInt(kPVs);
  out.put('\n');
  for (const char* name : kNames) {
    out.put("Name:");
    out.put(name);
    out.put("\nType:3\nNumTimes:0\n");
  }
  out.close();
}

}  // namespace

ChainSummary writeKanbanChain(int cards, const std::string& directory,
                              const std::string& experiment) {
  if (cards < 1 || cards > kMaxKanbanCards) {
    throw std::runtime_error("the number of cards must lie between 1 and " +
                             std::to_string(kMaxKanbanCards));
  }
  MarkingNumbers numbers = reachableMarkings(cards);
  const std::string base = directory + experiment;
  ChainSummary summary;
  summary.states = numbers.size();
  summary.entries = writeArm(base + ".arm", numbers);
  writeVar(base + ".var", numbers);
  writePVType(base + ".pvtype");
  summary.pvs = kPVs;
  summary.evaluated_pvs = kPVs;
  return summary;
}
