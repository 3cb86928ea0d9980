// The walk over one PV's per-state reward pairs of the flat state level:
// the container that getPV points at a PV, and its iterator. Both are final
// and their steps inline, like the edge walks.
#pragma once

#include "statespace/FlatStateLevel.h"

class FlatStateLevel::PVIterator final : public PVBaseIterator {
 public:
  PVIterator() = default;
  PVIterator& operator=(const PVIterator& other) {
    current = other.current;
    stop = other.stop;
    return *this;
  }
  Iterator& operator++() override {
    ++current;
    return *this;
  }
  bool end() override { return current == stop; }
  Iterator& operator=(const Iterator& other) override {
    return *this = static_cast<const PVIterator&>(other);
  }
  PVPair* operator->() override { return current; }
  PVPair& operator*() override { return *current; }
  void next(PVBuffer& buf) override {
    ++current;
    buf.end = current == stop;
    if (!buf.end) copyPair(*current, buf);
  }

  // The one place a pair goes into a buffer: `first`, then `second`.
  static void copyPair(const PVPair& pair, PVBuffer& buf) {
    buf.first = pair.first;
    buf.second = pair.second;
  }

  PVPair* current = nullptr;  // the current pair
  PVPair* stop = nullptr;     // one past the last pair
};

class FlatStateLevel::PV final : public PVBaseContainer {
 public:
  void begin(Iterator* it) override {
    PVIterator* p = static_cast<PVIterator*>(it);
    p->current = values;
    p->stop = values + level->state_count;
  }
  // Unlike begin(it), takes the PV's array afresh from pv_values.
  void begin(Iterator* it, PVBuffer& buf) override {
    PVIterator* p = static_cast<PVIterator*>(it);
    values = level->pv_values[pv].get();
    p->current = values;
    p->stop = values + level->state_count;
    buf.end = p->current == p->stop;
    if (!buf.end) PVIterator::copyPair(values[0], buf);
  }
  void operator()(int state, PVBuffer& buf) override { PVIterator::copyPair(values[state], buf); }

  FlatStateLevel* level = nullptr;
  PVPair* values = nullptr;
  int pv = 0;
};
