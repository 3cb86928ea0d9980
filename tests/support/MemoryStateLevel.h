// A state level held in memory, for the solver and performance-variable
// tests: a list of matrix entries served through the abstract column and
// all-entries traversals (so that the solvers run their generic,
// virtual-call path, not the flat level's direct walk), and PV values served
// through the PV traversal. Columns deliver their entries in ascending row
// order, as the flat state level does. Row, block and partition requests
// fail as the level it derives from makes them fail. It counts the
// containers and iterators not yet handed back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "statespace/BaseStateLevel.h"
#include "support/FailingStateLevel.h"

namespace testsupport {

struct ChainEntry {
  int row;
  int col;
  double rate;
};

struct Variable {
  std::string name;
  std::vector<PVPair> pairs;  // one per state
};

class MemoryStateLevel final : public FailingStateLevel {
 public:
  MemoryStateLevel(int states, std::vector<ChainEntry> entries,
                   std::vector<Variable> variables = {})
      : n_(states), entries_(std::move(entries)), variables_(std::move(variables)) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const ChainEntry& a, const ChainEntry& b) {
                       return a.col != b.col ? a.col < b.col : a.row < b.row;
                     });
  }

  // The entries in column order.
  const std::vector<ChainEntry>& entries() const { return entries_; }

  class EntryEdge final : public Edge {
   public:
    int& row() override { return r; }
    int& col() override { return c; }
    double& rate() override { return q; }
    std::uint32_t& label() override { return l; }
    int r = 0;
    int c = 0;
    double q = 0;
    std::uint32_t l = 0;
  };

  class RangeIterator final : public EdgeBaseIterator {
   public:
    Iterator& operator++() override {
      ++pos;
      return *this;
    }
    bool end() override { return pos == last; }
    Iterator& operator=(const Iterator& other) override {
      const auto& o = static_cast<const RangeIterator&>(other);
      pos = o.pos;
      last = o.last;
      return *this;
    }
    Edge* operator->() override {
      edge.r = pos->row;
      edge.c = pos->col;
      edge.q = pos->rate;
      return &edge;
    }
    void next(EdgeBuffer& buf) override {
      ++pos;
      fill(buf);
    }
    void fill(EdgeBuffer& buf) {
      buf.end = pos == last;
      if (!buf.end) {
        buf.row = pos->row;
        buf.col = pos->col;
        buf.rate = pos->rate;
      }
    }
    const ChainEntry* pos = nullptr;
    const ChainEntry* last = nullptr;
    EntryEdge edge;
  };

  // Designates the entries [first, last) of the column-sorted list.
  class Range final : public EdgeBaseContainer {
   public:
    void begin(Iterator* it) override {
      auto* r = static_cast<RangeIterator*>(it);
      r->pos = first;
      r->last = last;
    }
    void begin(Iterator* it, EdgeBuffer& buf) override {
      begin(it);
      static_cast<RangeIterator*>(it)->fill(buf);
    }
    const ChainEntry* first = nullptr;
    const ChainEntry* last = nullptr;
  };

  class PVListIterator final : public PVBaseIterator {
   public:
    Iterator& operator++() override {
      ++pos;
      return *this;
    }
    bool end() override { return pos == last; }
    Iterator& operator=(const Iterator& other) override {
      const auto& o = static_cast<const PVListIterator&>(other);
      pos = o.pos;
      last = o.last;
      return *this;
    }
    PVPair* operator->() override { return pos; }
    PVPair& operator*() override { return *pos; }
    void next(PVBuffer& buf) override {
      ++pos;
      fill(buf);
    }
    void fill(PVBuffer& buf) {
      buf.end = pos == last;
      if (!buf.end) {
        buf.first = pos->first;
        buf.second = pos->second;
      }
    }
    PVPair* pos = nullptr;
    PVPair* last = nullptr;
  };

  class PVList final : public PVBaseContainer {
   public:
    void begin(Iterator* it) override {
      auto* li = static_cast<PVListIterator*>(it);
      li->pos = pairs->data();
      li->last = pairs->data() + pairs->size();
    }
    void begin(Iterator* it, PVBuffer& buf) override {
      begin(it);
      static_cast<PVListIterator*>(it)->fill(buf);
    }
    void operator()(int state, PVBuffer& buf) override {
      buf.first = (*pairs)[state].first;
      buf.second = (*pairs)[state].second;
    }
    std::vector<PVPair>* pairs = nullptr;
  };

  int getNumberOfStates() override { return n_; }
  int getInitialState() override { return 0; }
  int getNumberOfPVs() override { return static_cast<int>(variables_.size()); }
  const char* getPVName(int pv) override { return variables_[pv].name.c_str(); }

  void getAllEdges(EdgeBaseContainer* c) override {
    auto* r = static_cast<Range*>(c);
    r->first = entries_.data();
    r->last = entries_.data() + entries_.size();
  }
  void allocateAllEdgesContainer(EdgeBaseContainer*& c) override { c = handOut(new Range); }
  void deallocateAllEdgesContainer(EdgeBaseContainer* c) override { delete takeBack(c); }
  void allocateAllEdgesIterator(EdgeBaseIterator*& it) override { it = handOut(new RangeIterator); }
  void deallocateAllEdgesIterator(EdgeBaseIterator* it) override { delete takeBack(it); }

  void getColumn(int j, EdgeBaseContainer* c) override {
    auto* r = static_cast<Range*>(c);
    const auto lower = std::lower_bound(entries_.begin(), entries_.end(), j,
                                        [](const ChainEntry& e, int col) { return e.col < col; });
    auto upper = lower;
    while (upper != entries_.end() && upper->col == j) ++upper;
    r->first = entries_.data() + (lower - entries_.begin());
    r->last = entries_.data() + (upper - entries_.begin());
  }
  void allocateColumnContainer(EdgeBaseContainer*& c) override { c = handOut(new Range); }
  void deallocateColumnContainer(EdgeBaseContainer* c) override { delete takeBack(c); }
  void allocateColumnIterator(EdgeBaseIterator*& it) override { it = handOut(new RangeIterator); }
  void deallocateColumnIterator(EdgeBaseIterator* it) override { delete takeBack(it); }

  void getPV(PVBaseContainer* c, int pv) override {
    static_cast<PVList*>(c)->pairs = &variables_[pv].pairs;
  }
  void allocatePVContainer(PVBaseContainer*& c) override { c = handOut(new PVList); }
  void deallocatePVContainer(PVBaseContainer* c) override { delete takeBack(c); }
  void allocatePVIterator(PVBaseIterator*& it) override { it = handOut(new PVListIterator); }
  void deallocatePVIterator(PVBaseIterator* it) override { delete takeBack(it); }

  // Containers and iterators handed out and not yet handed back.
  int outstanding = 0;

 private:
  template <typename T>
  T* handOut(T* made) {
    ++outstanding;
    return made;
  }
  // Handing back null is allowed and counts for nothing.
  template <typename T>
  T* takeBack(T* given) {
    if (given != nullptr) --outstanding;
    return given;
  }

  int n_;
  std::vector<ChainEntry> entries_;
  std::vector<Variable> variables_;
};

}  // namespace testsupport
