// The row, column and all-entries walks over the flat state level's
// per-line storage: the iterators and the containers. Their edges are in
// FlatLineEdges.h.
//
// Every class is final and its steps are inline here, so a solver that has
// found the concrete iterator once (dynamic_cast) gets the per-entry step
// inlined instead of a virtual call.
#pragma once

#include "statespace/FlatLineEdges.h"
#include "statespace/FlatStateLevel.h"

// ---- iterators ----

class FlatStateLevel::rowIterator final : public EdgeBaseIterator {
 public:
  rowIterator() = default;
  rowIterator& operator=(const rowIterator& other) {
    edge = other.edge;
    return *this;
  }
  // Steps to the next entry of the line without checking for the end: callers test end() first,
  // since stepping past the last entry would leave `remaining` negative and end() would never be
  // true again.
  Iterator& operator++() override {
    ++edge.minor_pos;
    ++edge.rate_pos;
    --edge.remaining;
    return *this;
  }
  bool end() override { return edge.remaining == 0; }
  Iterator& operator=(const Iterator& other) override {
    return *this = static_cast<const rowIterator&>(other);
  }
  Edge* operator->() override { return &edge; }
  // The buffer is filled only while an entry remains. For example, for a line of 2 entries, begin
  // fills entry 0 with remaining 2, the first next fills entry 1 and leaves remaining 1, and the
  // second sets buf.end with remaining 0.
  void next(EdgeBuffer& buf) override {
    ++edge.minor_pos;
    ++edge.rate_pos;
    buf.end = --edge.remaining == 0;
    if (!buf.end) fillEdgeBuffer(buf, edge);
  }

  RowOrientedEdge edge;
};

// Steps the same way as rowIterator; the two differ only in which of row() and col() the edge
// takes from the line number.
class FlatStateLevel::columnIterator final : public EdgeBaseIterator {
 public:
  columnIterator() = default;
  columnIterator& operator=(const columnIterator& other) {
    edge = other.edge;
    return *this;
  }
  Iterator& operator++() override {
    ++edge.minor_pos;
    ++edge.rate_pos;
    --edge.remaining;
    return *this;
  }
  bool end() override { return edge.remaining == 0; }
  Iterator& operator=(const Iterator& other) override {
    return *this = static_cast<const columnIterator&>(other);
  }
  Edge* operator->() override { return &edge; }
  void next(EdgeBuffer& buf) override {
    ++edge.minor_pos;
    ++edge.rate_pos;
    buf.end = --edge.remaining == 0;
    if (!buf.end) fillEdgeBuffer(buf, edge);
  }

  ColumnOrientedEdge edge;
};

class FlatStateLevel::allEdgesIterator final : public EdgeBaseIterator {
 public:
  allEdgesIterator() = default;
  allEdgesIterator& operator=(const allEdgesIterator& other) {
    edge = other.edge;
    return *this;
  }
  // nextEdge moves on to the next column that has entries once the current one runs out, so end()
  // becomes true only after the last non-empty column.
  Iterator& operator++() override {
    edge.nextEdge();
    return *this;
  }
  bool end() override { return edge.at_end; }
  Iterator& operator=(const Iterator& other) override {
    return *this = static_cast<const allEdgesIterator&>(other);
  }
  Edge* operator->() override { return &edge; }
  void next(EdgeBuffer& buf) override {
    edge.nextEdge();
    buf.end = edge.at_end;
    if (!buf.end) fillEdgeBuffer(buf, edge);
  }

  OrderlessEdge edge;
};

// ---- containers: getRow, getColumn and getAllEdges point them ----

class FlatStateLevel::row final : public EdgeBaseContainer {
 public:
  // The cast takes for granted that `it` came from allocateRowIterator, and getRow must have set
  // `line` and `level` before this call.
  void begin(Iterator* it) override { static_cast<rowIterator*>(it)->edge.init(level, line); }
  void begin(Iterator* it, EdgeBuffer& buf) override {
    RowOrientedEdge& e = static_cast<rowIterator*>(it)->edge;
    e.init(level, line);
    // An empty line sets buf.end at once and leaves the buffer untouched.
    buf.end = e.remaining == 0;
    if (!buf.end) fillEdgeBuffer(buf, e);
  }

  int line = 0;
  FlatStateLevel* level = nullptr;
};

class FlatStateLevel::column final : public EdgeBaseContainer {
 public:
  void begin(Iterator* it) override { static_cast<columnIterator*>(it)->edge.init(level, line); }
  void begin(Iterator* it, EdgeBuffer& buf) override {
    ColumnOrientedEdge& e = static_cast<columnIterator*>(it)->edge;
    e.init(level, line);
    buf.end = e.remaining == 0;
    if (!buf.end) fillEdgeBuffer(buf, e);
  }

  int line = 0;
  FlatStateLevel* level = nullptr;
};

class FlatStateLevel::allEdges final : public EdgeBaseContainer {
 public:
  void begin(Iterator* it) override { static_cast<allEdgesIterator*>(it)->edge.init(level); }
  void begin(Iterator* it, EdgeBuffer& buf) override {
    OrderlessEdge& e = static_cast<allEdgesIterator*>(it)->edge;
    e.init(level);
    buf.end = e.at_end;
    if (!buf.end) fillEdgeBuffer(buf, e);
  }

  FlatStateLevel* level = nullptr;
};
