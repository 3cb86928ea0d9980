// The edges of the row, column and all-entries walks over the flat state
// level's per-line storage: accessors of the current entry, living inside
// the iterators of FlatLineTraversal.h, and their positioning on a line.
//
// Every edge is final and inline, so the per-entry step of a walk reads the
// positions directly.
#pragma once

#include <cstdint>

#include "statespace/FlatStateLevel.h"

// Major lines read as rows: row() is the line, col() the minor index.
class FlatStateLevel::RowOrientedEdge final : public Edge {
 public:
  int& row() override { return line; }
  int& col() override { return *minor_pos; }
  double& rate() override { return *rate_pos; }
  std::uint32_t& label() override { return label_value; }
  // Positions the edge at the start of row `i` of a flat state level.
  void init(BaseStateLevel* level, int i);

  int remaining = 0;  // entries left on the line, the current one included
  int line = 0;
  int* minor_pos = nullptr;
  RatePosition rate_pos;
  std::uint32_t label_value = 0;
  FlatStateLevel* level = nullptr;
};

// Major lines read as columns: row() is the minor index, col() the line.
class FlatStateLevel::ColumnOrientedEdge final : public Edge {
 public:
  int& row() override { return *minor_pos; }
  int& col() override { return line; }
  double& rate() override { return *rate_pos; }
  std::uint32_t& label() override { return label_value; }
  // Positions the edge at the start of column `j` of a flat state level.
  void init(BaseStateLevel* level, int j);

  int remaining = 0;
  int line = 0;
  int* minor_pos = nullptr;
  RatePosition rate_pos;
  std::uint32_t label_value = 0;
  FlatStateLevel* level = nullptr;
};

// Walks every entry, column by column, skipping empty columns.
class FlatStateLevel::OrderlessEdge final : public Edge {
 public:
  int& row() override { return *minor_pos; }
  int& col() override { return line; }
  double& rate() override { return *rate_pos; }
  std::uint32_t& label() override { return label_value; }
  // Positions the edge at the first entry of `level`, or at the end.
  void init(BaseStateLevel* level);
  // Records the state level and its line count without searching.
  void setModel(BaseStateLevel* level);
  // Moves to the next entry, or to the end.
  void nextEdge() {
    ++minor_pos;
    ++rate_pos;
    if (--remaining == 0) findLineFrom(line + 1);
  }
  // Stops at the first line at or after `from` that has entries; sets
  // `at_end` when there is none. Reads no line at or beyond `line_count`.
  inline void findLineFrom(int from);

  int line_count = 0;
  int remaining = 0;
  bool at_end = true;
  int line = 0;
  int* minor_pos = nullptr;
  RatePosition rate_pos;
  std::uint32_t label_value = 0;
  FlatStateLevel* level = nullptr;
};

// ---- positioning ----

inline void FlatStateLevel::RowOrientedEdge::init(BaseStateLevel* base, int i) {
  level = static_cast<FlatStateLevel*>(base);
  line = i;
  minor_pos = level->minorIndex(i);
  rate_pos = level->rateStart(i);
  remaining = level->major_size[i];
}

inline void FlatStateLevel::ColumnOrientedEdge::init(BaseStateLevel* base, int j) {
  level = static_cast<FlatStateLevel*>(base);
  line = j;
  minor_pos = level->minorIndex(j);
  rate_pos = level->rateStart(j);
  remaining = level->major_size[j];
}

inline void FlatStateLevel::OrderlessEdge::setModel(BaseStateLevel* base) {
  level = static_cast<FlatStateLevel*>(base);
  line_count = level->getNumberOfStates();
}

inline void FlatStateLevel::OrderlessEdge::init(BaseStateLevel* base) {
  setModel(base);
  findLineFrom(0);
}

inline void FlatStateLevel::OrderlessEdge::findLineFrom(int from) {
  const int* sizes = level->major_size.get();
  for (int l = from; l < line_count; ++l) {
    if (sizes[l] != 0) {
      line = l;
      remaining = sizes[l];
      minor_pos = level->minorIndex(l);
      rate_pos = level->rateStart(l);
      at_end = false;
      return;
    }
  }
  line = line_count;
  remaining = 0;
  at_end = true;
}
