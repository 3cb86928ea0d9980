// The kanban family of tarvex-genchain: a manufacturing line of four
// stations controlled by kanban cards, as a stochastic Petri net whose
// reachable markings are the states of the chain. Unlike the other two
// families it is sized by its number of cards, not of states.
//
// Every station i (1 to 4) has four places: its free cards (initially N,
// the number of cards), parts in its machine, parts that failed inspection
// and wait to go back to the machine, and finished parts. Transitions, with
// their rates:
//   - input: a free card of station 1 takes in a new part (1.0);
//   - at every station: a part in the machine fails inspection (0.3, 0.4,
//     0.35, 0.25 at stations 1 to 4), is finished (0.8, 0.9, 0.85, 0.75),
//     and a failed part goes back to the machine (0.5, 0.6, 0.55, 0.45);
//   - fork: a finished part of station 1, with a free card of station 2 and
//     one of station 3, starts a part in both machines and frees station 1's
//     card (0.6);
//   - join: finished parts of stations 2 and 3, with a free card of station
//     4, start a part in station 4's machine and free both cards (0.7);
//   - output: a finished part of station 4 leaves and frees its card (0.9).
// Every transition keeps the card count of each station, so a station's
// four places always hold N tokens, and the fork and join keep stations 2
// and 3's free cards equal. All these markings are reached: C(N+3,3)^2
// (stations 1 and 4) times the sum over k of C(N-k+2,2)^2 (stations 2 and 3
// with k free cards each) states, 160 for one card and 2,546,432 for five.
// No two transitions of a marking lead to the same marking, so the entries
// of the .arm file are the enabled transitions of all markings.
//
// States are numbered in breadth-first order from the marking with all cards
// free (state 1). Six variables, all of type 3: the parts in each station's
// machine (machine1 to machine4), and the rate of the input and the output
// transitions where they are enabled (input, output), whose means are the
// line's throughput at either end.
#pragma once

#include <cstdint>
#include <string>

#include "bench/ChainFamilies.h"

// Eight cards would give 133,865,325 states, beyond the generator's limit.
inline constexpr int kMaxKanbanCards = 7;

// Writes directory + experiment + ".arm", ".var" and ".pvtype" for a line
// with `cards` cards per station (1 to kMaxKanbanCards); `directory` is used
// as given. Throws std::runtime_error naming the file when one cannot be
// created or written completely, and for a card count out of range.
ChainSummary writeKanbanChain(int cards, const std::string& directory,
                              const std::string& experiment);
