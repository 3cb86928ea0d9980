// A state level that is not the flat one: it serves a list of entries through
// the abstract column and all-entries traversals, so that the solvers run
// their generic (virtual-call) path. Columns deliver their entries in
// ascending row order, as the flat state level does. It has no PVs; what the
// solvers do not use fails as the stub it derives from makes it fail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/FailingStateLevel.h"

struct ChainEntry {
  int row;
  int col;
  double rate;
};

class EntryListStateLevel final : public testsupport::FailingStateLevel {
 public:
  EntryListStateLevel(int states, std::vector<ChainEntry> entries)
      : n_(states), entries_(std::move(entries)) {
    std::stable_sort(entries_.begin(), entries_.end(), [](const ChainEntry& a, const ChainEntry& b) {
      return a.col != b.col ? a.col < b.col : a.row < b.row;
    });
  }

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

  int getNumberOfStates() override { return n_; }
  int getInitialState() override { return 0; }
  int getNumberOfPVs() override { return 0; }

  void getAllEdges(EdgeBaseContainer* c) override {
    auto* r = static_cast<Range*>(c);
    r->first = entries_.data();
    r->last = entries_.data() + entries_.size();
  }
  void allocateAllEdgesContainer(EdgeBaseContainer*& c) override { c = new Range; }
  void deallocateAllEdgesContainer(EdgeBaseContainer* c) override { delete c; }
  void allocateAllEdgesIterator(EdgeBaseIterator*& it) override { it = new RangeIterator; }
  void deallocateAllEdgesIterator(EdgeBaseIterator* it) override { delete it; }

  void getColumn(int j, EdgeBaseContainer* c) override {
    auto* r = static_cast<Range*>(c);
    const auto lower = std::lower_bound(entries_.begin(), entries_.end(), j,
                                        [](const ChainEntry& e, int col) { return e.col < col; });
    auto upper = lower;
    while (upper != entries_.end() && upper->col == j) ++upper;
    r->first = entries_.data() + (lower - entries_.begin());
    r->last = entries_.data() + (upper - entries_.begin());
  }
  void allocateColumnContainer(EdgeBaseContainer*& c) override { c = new Range; }
  void deallocateColumnContainer(EdgeBaseContainer* c) override { delete c; }
  void allocateColumnIterator(EdgeBaseIterator*& it) override { it = new RangeIterator; }
  void deallocateColumnIterator(EdgeBaseIterator* it) override { delete it; }

  // No PVs: the evaluation asks for a traversal it never uses.
  void allocatePVContainer(PVBaseContainer*& c) override { c = nullptr; }
  void deallocatePVContainer(PVBaseContainer*) override {}
  void allocatePVIterator(PVBaseIterator*& it) override { it = nullptr; }
  void deallocatePVIterator(PVBaseIterator*) override {}

 private:
  int n_;
  std::vector<ChainEntry> entries_;
};
