#include "solver/ClosedClasses.h"

#include <algorithm>

#include "solver/ISSSolver.h"
#include "statespace/FlatLineTraversal.h"

std::vector<int> closedClassSizes(int n, const PredecessorLists& graph) {
  // Components of the reversed graph are those of the chain itself.
  const int* const offsets = graph.offsets.data();
  const int* const next = graph.predecessors.data();
  constexpr int kUnvisited = -1;
  std::vector<int> order(n, kUnvisited);  // discovery index
  std::vector<int> low(n, 0);
  std::vector<int> component(n, kUnvisited);
  std::vector<int> stack;  // visited states not yet given a component
  struct Frame {
    int state;
    int edge;  // next position in the state's list
  };
  std::vector<Frame> calls;
  int counter = 0;
  int components = 0;

  for (int root = 0; root < n; ++root) {
    if (order[root] != kUnvisited) continue;
    order[root] = low[root] = counter++;
    stack.push_back(root);
    calls.push_back({root, offsets[root]});
    while (!calls.empty()) {
      const int v = calls.back().state;
      if (calls.back().edge < offsets[v + 1]) {
        const int w = next[calls.back().edge++];
        if (order[w] == kUnvisited) {
          order[w] = low[w] = counter++;
          stack.push_back(w);
          calls.push_back({w, offsets[w]});
        } else if (component[w] == kUnvisited) {
          low[v] = std::min(low[v], order[w]);  // w is still on the stack
        }
        continue;
      }
      if (low[v] == order[v]) {
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          component[w] = components;
        } while (w != v);
        ++components;
      }
      calls.pop_back();
      if (!calls.empty()) {
        const int u = calls.back().state;
        low[u] = std::min(low[u], low[v]);
      }
    }
  }

  // A component is left by a transition j -> i when i lies outside it.
  std::vector<char> open(components, 0);
  std::vector<int> size(components, 0);
  std::vector<int> first(components, n);
  for (int i = 0; i < n; ++i) {
    const int c = component[i];
    ++size[c];
    first[c] = std::min(first[c], i);
    for (int e = offsets[i]; e < offsets[i + 1]; ++e) {
      const int from = component[next[e]];
      if (from != c) open[from] = 1;
    }
  }
  std::vector<int> closed;
  for (int c = 0; c < components; ++c) {
    if (!open[c]) closed.push_back(c);
  }
  std::sort(closed.begin(), closed.end(), [&first](int a, int b) { return first[a] < first[b]; });
  std::vector<int> sizes;
  sizes.reserve(closed.size());
  for (int c : closed) sizes.push_back(size[c]);
  return sizes;
}

namespace {

// Counts, then places, the off-diagonal entries by their column: two passes
// over all entries. Instantiated for the flat state level's own (final)
// classes, where the per-entry step inlines, and for the abstract ones.
template <class Container, class Iterator>
void collectPredecessors(Container* container, Iterator* iterator, int n, PredecessorLists& g) {
  g.offsets.assign(static_cast<std::size_t>(n) + 1, 0);
  EdgeBuffer buf{};
  container->begin(iterator, buf);
  while (!buf.end) {
    if (buf.row != buf.col) ++g.offsets[buf.col + 1];
    iterator->next(buf);
  }
  for (int i = 0; i < n; ++i) g.offsets[i + 1] += g.offsets[i];
  g.predecessors.resize(static_cast<std::size_t>(g.offsets[n]));
  std::vector<int> fill(g.offsets.begin(), g.offsets.end() - 1);
  container->begin(iterator, buf);
  while (!buf.end) {
    if (buf.row != buf.col) g.predecessors[fill[buf.col]++] = buf.row;
    iterator->next(buf);
  }
}

}  // namespace

std::vector<int> ISSSolver::closed_class_sizes() {
  BaseStateLevel::EdgeBaseContainer* container = nullptr;
  BaseStateLevel::EdgeBaseIterator* iterator = nullptr;
  state_level->allocateAllEdgesContainer(container);
  state_level->allocateAllEdgesIterator(iterator);
  state_level->getAllEdges(container);
  PredecessorLists graph;
  auto* flat_container = dynamic_cast<FlatStateLevel::allEdges*>(container);
  auto* flat_iterator = dynamic_cast<FlatStateLevel::allEdgesIterator*>(iterator);
  if (flat_container != nullptr && flat_iterator != nullptr) {
    collectPredecessors(flat_container, flat_iterator, num_states, graph);
  } else {
    collectPredecessors(container, iterator, num_states, graph);
  }
  state_level->deallocateAllEdgesContainer(container);
  state_level->deallocateAllEdgesIterator(iterator);
  return closedClassSizes(num_states, graph);
}
