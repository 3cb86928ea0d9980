#include "solver/ClosedClasses.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "solver/ISSSolver.h"
#include "statespace/FlatLineTraversal.h"
#include "statespace/FlatStateLevel.h"

bool everyStateReaches(int n, const PredecessorLists& graph, int target) {
  const std::int64_t* const offsets = graph.offsets.data();
  const int* const next = graph.predecessors.data();
  return everyStateReachesBackwards(
      n, target,
      [&](int v, auto&& visit) {
        for (std::int64_t e = offsets[v]; e < offsets[v + 1]; ++e) visit(next[e]);
      },
      [&](int v, bool far) {
        if (far) {
          __builtin_prefetch(offsets + v);
        } else {
          __builtin_prefetch(next + offsets[v]);
        }
      });
}

std::vector<ClosedClass> closedClasses(int n, const PredecessorLists& graph) {
  return closedClassMembership(n, graph).classes;
}

ClassMembership closedClassMembership(int n, const PredecessorLists& graph) {
  // The search walks the reversed graph (from a state to its predecessors);
  // its components are those of the chain. A chain transition w -> v leaves
  // the class of w exactly when the search, standing at v, meets w in a
  // component that is already complete: so the closed classes come out of
  // the same pass, and each transition costs one look-up of `mark`.
  const std::int64_t* const offsets = graph.offsets.data();
  const int* const next = graph.predecessors.data();
  // mark[s]: -1 not yet seen; below n, the discovery index of a state still
  // on the stack; n + c once the state belongs to component c.
  std::vector<int> mark(static_cast<std::size_t>(n), -1);
  std::vector<int> low(static_cast<std::size_t>(n), 0);
  std::vector<int> stack;  // seen states without a component yet
  struct Frame {
    int state;
    std::int64_t edge;  // next position in the state's list
  };
  std::vector<Frame> calls;
  std::vector<char> left;  // per component: some transition leaves it
  std::vector<int> size;
  std::vector<int> first;  // smallest state of the component
  int counter = 0;

  for (int root = 0; root < n; ++root) {
    if (mark[root] != -1) continue;
    mark[root] = low[root] = counter++;
    stack.push_back(root);
    calls.push_back({root, offsets[root]});
    while (!calls.empty()) {
      Frame& frame = calls.back();
      const int v = frame.state;
      if (frame.edge < offsets[v + 1]) {
        const int w = next[frame.edge++];
        const int m = mark[w];
        if (m == -1) {
          mark[w] = low[w] = counter++;
          stack.push_back(w);
          calls.push_back({w, offsets[w]});
        } else if (m < n) {
          if (m < low[v]) low[v] = m;  // w is on the stack: same component
        } else {
          left[m - n] = 1;  // w's component is complete, v is not in it
        }
        continue;
      }
      calls.pop_back();
      if (low[v] == mark[v]) {
        const int c = static_cast<int>(size.size());
        int count = 0;
        int smallest = v;
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          mark[w] = n + c;
          ++count;
          if (w < smallest) smallest = w;
        } while (w != v);
        size.push_back(count);
        first.push_back(smallest);
        left.push_back(0);
      }
      if (!calls.empty()) {
        const int u = calls.back().state;
        if (mark[v] >= n) {
          left[mark[v] - n] = 1;  // v's component is complete, u is not in it
        } else if (low[v] < low[u]) {
          low[u] = low[v];
        }
      }
    }
  }

  // The closed classes are numbered in the order of their smallest state:
  // the first state met in an ascending pass opens its class.
  const int components = static_cast<int>(size.size());
  std::vector<int> number(static_cast<std::size_t>(components), -1);
  ClassMembership result;
  result.class_of.assign(static_cast<std::size_t>(n), -1);
  for (int s = 0; s < n; ++s) {
    const int c = mark[s] - n;
    if (left[c]) continue;
    if (number[c] < 0) {
      number[c] = static_cast<int>(result.classes.size());
      result.classes.push_back({size[c], first[c], {}});
    }
    ClosedClass& closed = result.classes[static_cast<std::size_t>(number[c])];
    if (closed.states.size() < kNamedClassStates) closed.states.push_back(s);
    result.class_of[static_cast<std::size_t>(s)] = number[c];
  }
  return result;
}

std::vector<int> closedClassSizes(int n, const PredecessorLists& graph) {
  std::vector<int> sizes;
  for (const ClosedClass& c : closedClasses(n, graph)) sizes.push_back(c.size);
  return sizes;
}

namespace {

// Whether an entry is a transition of the chain: off the diagonal and with a
// rate above 0. An entry of rate 0 joins no states; counting it would make
// two closed classes look like one.
bool isTransition(const EdgeBuffer& buf) { return buf.row != buf.col && buf.rate != 0; }

// The transitions by their column. Storage in column orientation
// delivers them column by column, so one pass usually places them; entries
// out of column order are counted, then placed, in two more passes.
// Instantiated for the flat state level's own (final) classes, where the
// per-entry step inlines, and for the abstract ones.
template <class Container, class Iterator>
void collectPredecessors(Container* container, Iterator* iterator, int n, PredecessorLists& g) {
  g.offsets.assign(static_cast<std::size_t>(n) + 1, 0);
  EdgeBuffer buf{};
  int last = 0;  // offsets[0 .. last] are set
  bool in_order = true;
  container->begin(iterator, buf);
  while (!buf.end) {
    if (isTransition(buf)) {
      if (buf.col < last) {
        in_order = false;
        break;
      }
      const auto placed = static_cast<std::int64_t>(g.predecessors.size());
      while (last < buf.col) g.offsets[++last] = placed;
      g.predecessors.push_back(buf.row);
    }
    iterator->next(buf);
  }
  if (in_order) {
    const auto placed = static_cast<std::int64_t>(g.predecessors.size());
    while (last < n) g.offsets[++last] = placed;
    return;
  }
  g.offsets.assign(static_cast<std::size_t>(n) + 1, 0);
  container->begin(iterator, buf);
  while (!buf.end) {
    if (isTransition(buf)) ++g.offsets[buf.col + 1];
    iterator->next(buf);
  }
  for (int i = 0; i < n; ++i) g.offsets[i + 1] += g.offsets[i];
  g.predecessors.assign(static_cast<std::size_t>(g.offsets[n]), 0);
  std::vector<std::int64_t> fill(g.offsets.begin(), g.offsets.end() - 1);
  container->begin(iterator, buf);
  while (!buf.end) {
    if (isTransition(buf)) g.predecessors[fill[buf.col]++] = buf.row;
    iterator->next(buf);
  }
}

// Whether every state reaches `target`, searched on the flat level's stored
// columns: column v holds the states with an entry into v, so its lines are
// the predecessor lists already, and the search needs no copy of them (4
// bytes a transition and 8 a state, on a large chain more than the vectors
// of the iteration).
bool everyStateReachesInColumns(const FlatStateLevel& level, int target) {
  const int* const sizes = level.major_size.get();
  const LineStorage& storage = level.line_storage;
  const LineRates& rates = level.rates;
  // A column's size and start are read a step before its indices.
  auto prefetch = [&](int v, bool far) {
    if (far) {
      __builtin_prefetch(sizes + v);
      __builtin_prefetch(storage.startOf(v));
    } else {
      __builtin_prefetch(storage.minor(v));
    }
  };
  // The rates are read only when one of them may be 0: in the coded form
  // the table of distinct rates tells.
  bool zero_rates = !rates.coded();
  for (const double rate : rates.table().values()) zero_rates = zero_rates || rate == 0;
  if (!zero_rates) {
    return everyStateReachesBackwards(
        level.state_count, target,
        [&](int v, auto&& visit) {
          const int* const rows = storage.minor(v);
          for (int k = 0; k < sizes[v]; ++k) {
            if (rows[k] != v) visit(rows[k]);
          }
        },
        prefetch);
  }
  return everyStateReachesBackwards(
      level.state_count, target,
      [&](int v, auto&& visit) {
        // The line is looked up once, its rates read in the form they are in.
        const LineStorage::LineArrays line = storage.arrays(v);
        const double* const table = rates.coded() ? rates.table().values().data() : nullptr;
        for (int k = 0; k < sizes[v]; ++k) {
          const double rate = table != nullptr ? table[line.codes[k]] : line.values[k];
          if (line.minor[k] != v && rate != 0) visit(line.minor[k]);
        }
      },
      prefetch);
}

}  // namespace

std::vector<int> ISSSolver::reducible_class_sizes() {
  std::vector<int> sizes;
  for (const ClosedClass& c : reducible_classes()) sizes.push_back(c.size);
  return sizes;
}

std::vector<ClosedClass> ISSSolver::reducible_classes() {
  // The usual chain is settled by one backward search: from the first state
  // (an irreducible chain), else from the last (generators number the
  // transient start-up states first). Only otherwise are the components
  // needed, to tell one closed class from several and to name their sizes.
  const auto* flat = dynamic_cast<const FlatStateLevel*>(state_level);
  const bool in_columns = flat != nullptr && flat->orientation == COLUMN_ORIENTED &&
                          !flat->block_access && num_states == flat->state_count;
  if (in_columns && (everyStateReachesInColumns(*flat, 0) ||
                     everyStateReachesInColumns(*flat, num_states - 1))) {
    return {};
  }
  BaseStateLevel::EdgeBaseContainer* container = nullptr;
  BaseStateLevel::EdgeBaseIterator* iterator = nullptr;
  state_level->allocateAllEdgesContainer(container);
  state_level->allocateAllEdgesIterator(iterator);
  state_level->getAllEdges(container);
  PredecessorLists graph;
  // compute_diagonal counted the off-diagonal entries.
  graph.predecessors.reserve(static_cast<std::size_t>(std::max<std::int64_t>(num_nonzero - num_states, 0)));
  auto* flat_container = dynamic_cast<FlatStateLevel::allEdges*>(container);
  auto* flat_iterator = dynamic_cast<FlatStateLevel::allEdgesIterator*>(iterator);
  if (flat_container != nullptr && flat_iterator != nullptr) {
    collectPredecessors(flat_container, flat_iterator, num_states, graph);
  } else {
    collectPredecessors(container, iterator, num_states, graph);
  }
  state_level->deallocateAllEdgesContainer(container);
  state_level->deallocateAllEdgesIterator(iterator);
  if (!in_columns && (everyStateReaches(num_states, graph, 0) ||
                      everyStateReaches(num_states, graph, num_states - 1))) {
    return {};
  }
  std::vector<ClosedClass> classes = closedClasses(num_states, graph);
  if (classes.size() < 2) classes.clear();
  return classes;
}
