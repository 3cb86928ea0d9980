/*
 * Builds the pieces of the long-run solve from a chain held by columns, with 0-based state numbers
 * throughout. dropAbsorbingExits removes the transitions out of near-absorbing states.
 * findLongRunClasses then marks what the initial state reaches and sorts those states into
 * transient ones and reached closed classes. From that result endingChain builds the chain whose
 * collapsed states give the ending probabilities, endingProbabilities reads them back, and
 * classChain builds one class's own chain.
 */
#include "solver/LongRunChains.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kAbsorbingThreshold = 1e-11;
// The rate at which a collapsed class returns to the initial state: each
// visit then lasts 1 on average, the same for every class.
constexpr double kReturnRate = 1.0;

std::size_t at(std::int64_t index) { return static_cast<std::size_t>(index); }

}  // namespace

void dropAbsorbingExits(int n, RatedColumns& chain) {
  std::vector<double> outflow(static_cast<std::size_t>(n), 0.0);
  const std::vector<int>& from = chain.graph.predecessors;
  // A state's outflow is the sum of the rates of every entry it is the source of, over all
  // columns.
  for (std::size_t e = 0; e < from.size(); ++e) outflow[at(from[e])] += chain.rates[e];
  bool any = false;
  for (double out : outflow) any = any || std::fabs(out) < kAbsorbingThreshold;
  if (!any) return;
  std::vector<std::int64_t>& offsets = chain.graph.offsets;
  std::vector<int>& rows = chain.graph.predecessors;
  std::int64_t kept = 0;
  std::int64_t begin = 0;
  // Compacts in place: kept never passes e, so no entry is overwritten before it is read, and
  // begin carries column j's old start because offsets[j] already holds the new one. Example:
  // offsets {0,2,3}, with column 0 from an absorbing state a and from b and column 1 from c,
  // become {0,1,2} with rows b, c.
  for (int j = 0; j < n; ++j) {
    const std::int64_t end = offsets[at(j) + 1];
    for (std::int64_t e = begin; e < end; ++e) {
      if (std::fabs(outflow[at(rows[at(e)])]) < kAbsorbingThreshold) continue;
      rows[at(kept)] = rows[at(e)];
      chain.rates[at(kept)] = chain.rates[at(e)];
      ++kept;
    }
    begin = end;
    offsets[at(j) + 1] = kept;
  }
  rows.resize(at(kept));
  chain.rates.resize(at(kept));
}

LongRunClasses findLongRunClasses(int n, const RatedColumns& chain, int initial) {
  const std::vector<std::int64_t>& offsets = chain.graph.offsets;
  const std::vector<int>& rows = chain.graph.predecessors;
  // The successor lists, by one counting pass and one placing pass.
  std::vector<std::int64_t> next_start(static_cast<std::size_t>(n) + 1, 0);
  // next_start becomes a prefix sum of each source's entry count, so the successors of state i sit
  // at next_start[i] .. next_start[i+1]-1.
  for (int row : rows) ++next_start[at(row) + 1];
  for (int i = 0; i < n; ++i) next_start[at(i) + 1] += next_start[at(i)];
  std::vector<int> next(rows.size());
  {
    // One cursor per source, advanced as each entry is placed; walking the columns in order leaves
    // every successor list ascending.
    std::vector<std::int64_t> fill(next_start.begin(), next_start.end() - 1);
    for (int j = 0; j < n; ++j) {
      for (std::int64_t e = offsets[at(j)]; e < offsets[at(j) + 1]; ++e) {
        next[at(fill[at(rows[at(e)])]++)] = j;
      }
    }
  }
  std::vector<char> seen(static_cast<std::size_t>(n), 0);
  std::vector<int> queue;
  queue.push_back(initial);
  seen[at(initial)] = 1;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int v = queue[head];
    for (std::int64_t e = next_start[at(v)]; e < next_start[at(v) + 1]; ++e) {
      const int w = next[at(e)];
      if (!seen[at(w)]) {
        seen[at(w)] = 1;
        queue.push_back(w);
      }
    }
  }
  std::vector<int>().swap(next);
  std::vector<std::int64_t>().swap(next_start);

  const ClassMembership membership = closedClassMembership(n, chain.graph);
  LongRunClasses result;
  result.initial = initial;
  result.found = static_cast<int>(membership.classes.size());
  // A class is reached as a whole or not at all; its smallest state decides.
  std::vector<int> reached_index(membership.classes.size(), -1);
  for (std::size_t c = 0; c < membership.classes.size(); ++c) {
    if (!seen[at(membership.classes[c].first)]) continue;
    reached_index[c] = static_cast<int>(result.reached.size());
    result.reached.push_back(membership.classes[c]);
    result.members.emplace_back();
    result.members.back().reserve(at(membership.classes[c].size));
  }
  // States are visited in ascending order, so each class's members and the transient list come out
  // ascending; a state whose class_of is below 0 is transient.
  for (int s = 0; s < n; ++s) {
    if (!seen[at(s)]) continue;
    const int c = membership.class_of[at(s)];
    if (c < 0) {
      result.transient.push_back(s);
    } else {
      result.members[at(reached_index[at(c)])].push_back(s);
    }
  }
  const int initial_class = membership.class_of[at(initial)];
  // A closed class reaches nothing outside itself, so when the initial state lies in one, that is
  // the only class reached.
  if (initial_class >= 0) result.initial_class = reached_index[at(initial_class)];
  return result;
}

bool needsEndingChain(const LongRunClasses& classes) {
  return classes.initial_class < 0 && classes.reached.size() > 1;
}

int endingChainInitial(const LongRunClasses& classes) {
  const std::vector<int>& t = classes.transient;
  // The initial state's position in the ascending transient list, meaningful only when it is
  // transient. Example: transient {2, 5, 9} and initial 5 give 1.
  return static_cast<int>(std::lower_bound(t.begin(), t.end(), classes.initial) - t.begin());
}

SubChain endingChain(int n, const RatedColumns& chain, const LongRunClasses& classes) {
  const std::vector<std::int64_t>& offsets = chain.graph.offsets;
  const std::vector<int>& rows = chain.graph.predecessors;
  const int t = static_cast<int>(classes.transient.size());
  const int k = static_cast<int>(classes.reached.size());
  // The sub-chain's number of each reached transient state; -1 elsewhere.
  std::vector<int> local(static_cast<std::size_t>(n), -1);
  for (int i = 0; i < t; ++i) local[at(classes.transient[at(i)])] = i;
  const int start = endingChainInitial(classes);
  SubChain sub;
  sub.states = t + k;
  sub.offsets.reserve(at(sub.states) + 1);
  sub.offsets.push_back(0);
  auto takeColumn = [&](int j) {
    for (std::int64_t e = offsets[at(j)]; e < offsets[at(j) + 1]; ++e) {
      const int from = local[at(rows[at(e)])];
      if (from < 0) continue;  // a state the initial state never reaches
      sub.rows.push_back(from);
      sub.rates.push_back(chain.rates[at(e)]);
    }
  };
  for (int i = 0; i < t; ++i) {
    takeColumn(classes.transient[at(i)]);
    // The initial state's column also gets a rate-1 entry from each collapsed state t + c. With t
    // = 3, k = 2 and start = 1, column 1 gains rows 3 and 4.
    if (i == start) {
      for (int c = 0; c < k; ++c) {
        sub.rows.push_back(t + c);
        sub.rates.push_back(kReturnRate);
      }
    }
    sub.offsets.push_back(static_cast<std::int64_t>(sub.rows.size()));
  }
  // A class's collapsed state takes every transition into any of its states.
  for (int c = 0; c < k; ++c) {
    // Class members map to -1 in local, so transitions inside the class are skipped and only the
    // rates from reached transient states into it remain.
    for (int s : classes.members[at(c)]) takeColumn(s);
    sub.offsets.push_back(static_cast<std::int64_t>(sub.rows.size()));
  }
  return sub;
}

std::vector<double> endingProbabilities(const LongRunClasses& classes, const double* vector) {
  const std::size_t t = classes.transient.size();
  const std::size_t k = classes.reached.size();
  double sum = 0;
  for (std::size_t c = 0; c < k; ++c) sum += vector[t + c];
  std::vector<double> probabilities(k);
  // Normalizing over the collapsed states removes the vector's scale: tail values 0.2 and 0.6 give
  // 0.25 and 0.75.
  for (std::size_t c = 0; c < k; ++c) probabilities[c] = vector[t + c] / sum;
  return probabilities;
}

SubChain classChain(const RatedColumns& chain, const std::vector<int>& members,
                    std::vector<int>& scratch) {
  const std::vector<std::int64_t>& offsets = chain.graph.offsets;
  const std::vector<int>& rows = chain.graph.predecessors;
  const int m = static_cast<int>(members.size());
  for (int i = 0; i < m; ++i) scratch[at(members[at(i)])] = i;
  SubChain sub;
  sub.states = m;
  sub.offsets.reserve(at(m) + 1);
  sub.offsets.push_back(0);
  for (int s : members) {
    for (std::int64_t e = offsets[at(s)]; e < offsets[at(s) + 1]; ++e) {
      const int from = scratch[at(rows[at(e)])];
      if (from < 0) continue;  // a transient state leading into the class
      sub.rows.push_back(from);
      sub.rates.push_back(chain.rates[at(e)]);
    }
    sub.offsets.push_back(static_cast<std::int64_t>(sub.rows.size()));
  }
  // Only the entries set above are reset, which restores the all -1 precondition for the next
  // call.
  for (int s : members) scratch[at(s)] = -1;
  return sub;
}
