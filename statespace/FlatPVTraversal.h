// The walk over one PV's per-state reward pairs of the flat state level:
// the container that getPV points at a PV, and its iterator. Both are final
// and their steps inline, like the edge walks. The pairs are read through
// VariableValues, whatever form the PV is kept in.
#pragma once

#include "statespace/FlatStateLevel.h"

class FlatStateLevel::PVIterator final : public PVBaseIterator {
 public:
  PVIterator() = default;
  PVIterator& operator=(const PVIterator& other) {
    values = other.values;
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
  PVPair* operator->() override { return &values->pairRef(current); }
  PVPair& operator*() override { return values->pairRef(current); }
  void next(PVBuffer& buf) override {
    ++current;
    buf.end = current == stop;
    if (!buf.end) copyPair(values->pair(current), buf);
  }

  // The one place a pair goes into a buffer: `first`, then `second`.
  static void copyPair(const PVPair& pair, PVBuffer& buf) {
    buf.first = pair.first;
    buf.second = pair.second;
  }

  VariableValues* values = nullptr;  // the PV walked
  int current = 0;                   // the current state
  int stop = 0;                      // one past the last state
};

class FlatStateLevel::PV final : public PVBaseContainer {
 public:
  void begin(Iterator* it) override {
    PVIterator* p = static_cast<PVIterator*>(it);
    p->values = values;
    p->current = 0;
    p->stop = level->state_count;
  }
  // Unlike begin(it), takes the PV afresh from pv_values.
  void begin(Iterator* it, PVBuffer& buf) override {
    PVIterator* p = static_cast<PVIterator*>(it);
    values = &level->pv_values[pv];
    p->values = values;
    p->current = 0;
    p->stop = level->state_count;
    buf.end = p->current == p->stop;
    if (!buf.end) PVIterator::copyPair(values->pair(0), buf);
  }
  void operator()(int state, PVBuffer& buf) override {
    PVIterator::copyPair(values->pair(state), buf);
  }

  FlatStateLevel* level = nullptr;
  VariableValues* values = nullptr;
  int pv = 0;
};
