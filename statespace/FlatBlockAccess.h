// Block access to the flat state level: the walk over one block of the block
// storage (SubMatrix*, SubMatrixTraversal.cpp), and the walk over a range of
// major lines and minor indices directly in the per-line storage
// (SubMatrixAux*, SubMatrixAuxTraversal.cpp), with which the blocks are built
// (BlockStorage.cpp).
#pragma once

#include <cstdint>

#include "statespace/FlatStateLevel.h"

// ---- one block of the block storage ----

// Major lines [major_begin, major_end), minor indices [minor_begin, minor_end);
// the range must be exactly one block of the two partitions.
class FlatStateLevel::SubMatrix final : public EdgeBaseContainer {
 public:
  void begin(Iterator* it) override;
  void begin(Iterator* it, EdgeBuffer& buf) override;

  int major_begin = 0;
  int major_end = 0;
  int minor_begin = 0;
  int minor_end = 0;
  FlatStateLevel* level = nullptr;
};

class FlatStateLevel::SubMatrixEdge final : public Edge {
 public:
  int& row() override { return *row_pos; }
  int& col() override { return *col_pos; }
  double& rate() override { return *rate_pos; }
  std::uint32_t& label() override { return label_value; }
  // Locates the block that `sub_matrix` designates; ends the run with the
  // block-access message when it is not one block of the storage.
  void init(BaseStateLevel* level, SubMatrix* sub_matrix);

  int remaining = 0;
  int* col_pos = nullptr;
  int* row_pos = nullptr;
  RatePosition rate_pos;
  std::uint32_t label_value = 0;
  FlatStateLevel* level = nullptr;
  SubMatrix* sub_matrix = nullptr;
};

class FlatStateLevel::SubMatrixIterator final : public EdgeBaseIterator {
 public:
  SubMatrixIterator() = default;
  SubMatrixIterator& operator=(const SubMatrixIterator& other) {
    edge = other.edge;
    return *this;
  }
  Iterator& operator++() override {
    ++edge.col_pos;
    ++edge.row_pos;
    ++edge.rate_pos;
    --edge.remaining;
    return *this;
  }
  bool end() override { return edge.remaining == 0; }
  Iterator& operator=(const Iterator& other) override {
    return *this = static_cast<const SubMatrixIterator&>(other);
  }
  Edge* operator->() override { return &edge; }
  void next(EdgeBuffer& buf) override {
    ++edge.col_pos;
    ++edge.row_pos;
    ++edge.rate_pos;
    buf.end = --edge.remaining == 0;
    if (!buf.end) fillEdgeBuffer(buf, edge);
  }

  SubMatrixEdge edge;
};

// ---- a range of the per-line storage ----

// Walked directly; used to build the block storage. Needs ascending minor
// indices on every line.
class FlatStateLevel::SubMatrixAux final : public EdgeBaseContainer {
 public:
  void begin(Iterator* it) override;
  void begin(Iterator* it, EdgeBuffer& buf) override;

  int major_begin = 0;
  int major_end = 0;
  int minor_begin = 0;
  int minor_end = 0;
  FlatStateLevel* level = nullptr;
};

class FlatStateLevel::SubMatrixAuxEdge final : public Edge {
 public:
  int& row() override { return *minor_pos; }
  int& col() override { return line; }
  double& rate() override { return *rate_pos; }
  std::uint32_t& label() override { return label_value; }
  void init(BaseStateLevel* level, SubMatrixAux* aux);
  void nextEdge();
  // Finds the next line, from `line` on, with entries in the minor range.
  void update_end_flag();

  bool at_end = true;
  int remaining = 0;
  int line = 0;
  int* minor_pos = nullptr;
  RatePosition rate_pos;
  std::uint32_t label_value = 0;
  FlatStateLevel* level = nullptr;
  SubMatrixAux* aux = nullptr;
};

class FlatStateLevel::SubMatrixAuxIterator final : public EdgeBaseIterator {
 public:
  SubMatrixAuxIterator() = default;
  SubMatrixAuxIterator& operator=(const SubMatrixAuxIterator& other) {
    edge = other.edge;
    return *this;
  }
  Iterator& operator++() override;
  bool end() override { return edge.at_end; }
  Iterator& operator=(const Iterator& other) override {
    return *this = static_cast<const SubMatrixAuxIterator&>(other);
  }
  Edge* operator->() override { return &edge; }
  void next(EdgeBuffer& buf) override;

  SubMatrixAuxEdge edge;
};
