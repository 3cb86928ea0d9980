// The closed classes of a chain: the sets of states that reach each other and
// that no transition leaves. A chain with one closed class has one steady
// state (its transient states end up with probability 0); with two or more,
// the limit depends on where the chain starts, and the iteration would only
// report what the uniform start vector happens to spread over the classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The graph of a chain as predecessor lists: the states with a transition
// into state i are predecessors[offsets[i]] .. predecessors[offsets[i+1] - 1].
// offsets has n + 1 entries; 64-bit, since a chain may have more than
// 2^31 transitions.
struct PredecessorLists {
  std::vector<std::int64_t> offsets;
  std::vector<int> predecessors;
};

// Whether every state reaches `target`: a search backwards from it over the
// predecessor lists. When it does, the chain has exactly one closed class
// (the one of `target`): every closed class reaches it, so contains it. The
// search keeps one byte and one queue slot per state and reads each list
// once, so it costs about one sweep; the component search below is bound by
// memory latency and costs several times more.
bool everyStateReaches(int n, const PredecessorLists& graph, int target);

// The same search over predecessor lists held in any form:
// predecessors(v, visit) calls visit(w) for every state w with a transition
// into v (a w given twice is harmless). The states to visit are known a few
// steps ahead from the queue, and their lists lie scattered in memory:
// prefetch(v, far) is called for the state kFarAhead places ahead (far =
// true) and again kNearAhead places ahead, so that a list whose start must
// itself be read first can be fetched in two steps.
inline constexpr int kFarAhead = 32;
inline constexpr int kNearAhead = 16;
template <class Predecessors, class Prefetch>
bool everyStateReachesBackwards(int n, int target, Predecessors&& predecessors,
                                Prefetch&& prefetch) {
  if (target < 0 || target >= n) return false;
  std::vector<char> seen(static_cast<std::size_t>(n), 0);
  std::vector<int> queue(static_cast<std::size_t>(n));
  int head = 0;
  int tail = 0;
  seen[static_cast<std::size_t>(target)] = 1;
  queue[static_cast<std::size_t>(tail++)] = target;
  while (head < tail) {
    if (head + kFarAhead < tail) prefetch(queue[static_cast<std::size_t>(head + kFarAhead)], true);
    if (head + kNearAhead < tail) {
      prefetch(queue[static_cast<std::size_t>(head + kNearAhead)], false);
    }
    predecessors(queue[static_cast<std::size_t>(head++)], [&](int w) {
      if (!seen[static_cast<std::size_t>(w)]) {
        seen[static_cast<std::size_t>(w)] = 1;
        queue[static_cast<std::size_t>(tail++)] = w;
      }
    });
  }
  return tail == n;
}

// How many of a closed class's states it names, smallest first.
inline constexpr std::size_t kNamedClassStates = 5;

// A closed class: how many states it has, the smallest of them, and its
// smallest kNamedClassStates states in ascending order (0-based), by which a
// refusal names it.
struct ClosedClass {
  int size;
  int first;
  std::vector<int> states;
};

// Every closed class, in the order of their smallest state.
std::vector<ClosedClass> closedClasses(int n, const PredecessorLists& graph);

// The closed classes as closedClasses gives them, and for every state the
// index of its class in that list, or -1 for a transient state.
struct ClassMembership {
  std::vector<ClosedClass> classes;
  std::vector<int> class_of;
};
ClassMembership closedClassMembership(int n, const PredecessorLists& graph);

// The size of every closed class, in the order of their smallest state.
// Strongly connected components by Tarjan's method with an explicit stack
// (no recursion, so a long path of states cannot overflow the call stack);
// time and memory linear in states plus transitions. Self-loops are harmless.
std::vector<int> closedClassSizes(int n, const PredecessorLists& graph);
