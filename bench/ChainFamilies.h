// Generated chains in the flat file format, for users who want a large test
// model and for the whole-run benchmarks: the .arm, .var and .pvtype files of
// one of two families, the same bytes for the same family and size on every
// machine.
//
// tandem: two finite queues in series. State (a, b) has a customers in the
//   first queue (0 .. rows-1) and b in the second (0 .. cols-1) and is state
//   number a * cols + b + 1, with rows * cols the requested size and cols
//   the largest divisor of it not above its square root. Transitions: an
//   arrival (a+1, b); a service of the first queue that moves the customer on
//   (a-1, b+1), or loses it when the second queue is full (a-1, b); a service
//   of the second queue (a, b-1). So every entry lies within cols + 1 of the
//   diagonal and a state has at most three. Irreducible whenever rows >= 2
//   (always so): services empty any state down to (0, 0), and from (0, 0)
//   arrivals and moves reach (0, b) and then (a, b).
//
// random: state i has the transition to i + 1 (state n goes to 1), which
//   closes a cycle through all states and so makes the chain irreducible, and
//   four to seven more to distinct pseudo-random states other than itself:
//   five to eight entries a state, scattered over the whole matrix.
//
// Both: rates drawn from a fixed seed, written with four decimals; ten PVs
// of type 3 with small decimal rewards, some in both reward components, and
// one PV of type 1 with a time point that a steady-state run leaves out.
#pragma once

#include <cstdint>
#include <string>

enum class ChainFamily { Tandem, Random };

struct ChainSummary {
  std::int64_t states = 0;
  std::int64_t entries = 0;
  int pvs = 0;
  int evaluated_pvs = 0;  // of type 3
};

// "tandem" or "random"; false for anything else.
bool parseChainFamily(const std::string& name, ChainFamily& family);
const char* chainFamilyName(ChainFamily family);

// The two queue capacities of a tandem chain of `states` states: rows * cols
// == states, cols the largest divisor not above the square root.
void tandemShape(std::int64_t states, std::int64_t& rows, std::int64_t& cols);

// Writes directory + experiment + ".arm", ".var" and ".pvtype"; `directory`
// is used as given (it normally ends with a slash). States must lie in
// 2 .. kMaxGeneratedStates. Throws std::runtime_error naming the file when
// one cannot be created or written completely.
constexpr std::int64_t kMaxGeneratedStates = 100'000'000;
ChainSummary writeGeneratedChain(ChainFamily family, std::int64_t states,
                                 const std::string& directory, const std::string& experiment);
