// The rows of the state-space file as they are read, in row order, gathered
// in a scratch area and moved out in groups of whole lines, each group into a
// chunk of the line storage of exactly its size, where the rates get their
// codes (or, past 65,536 distinct rates, stay doubles). Whoever reads the
// rows, one reader or several, hands them over here in the same order, so
// that the storage ends up the same.
#pragma once

#include <cstddef>
#include <vector>

#include "statespace/LineRates.h"
#include "statespace/LineStorage.h"

class RowAppender {
 public:
  // `room`: entries to reserve at once, so that filling one chunk never
  // moves the scratch area.
  RowAppender(LineStorage& storage, LineRates& rates, int* major_size, std::size_t room);

  // The row that the next entries belong to (0-based).
  int nextRow() const { return next_row; }

  // One entry of the row being read: its 0-based column and its rate.
  void add(int column, double rate) {
    scratch_minor.push_back(column);
    scratch_rates.push_back(rate);
  }
  // `count` entries at once.
  void add(const int* columns, const double* rates, std::size_t count) {
    scratch_minor.insert(scratch_minor.end(), columns, columns + count);
    scratch_rates.insert(scratch_rates.end(), rates, rates + count);
  }

  // Ends the row being read; false when it holds more entries than a line
  // can (its size is an int).
  bool endRow();

  // Moves the rows still in the scratch area into the storage.
  void finish();

 private:
  void flush(int first, int stop, std::size_t offset);

  LineStorage& storage;
  LineRates& rates;
  int* major_size;
  std::vector<double> scratch_rates;
  std::vector<int> scratch_minor;
  std::size_t line_start = 0;  // where the row being read begins in the scratch area
  int pending_first = 0;       // first row still in the scratch area
  int next_row = 0;
};
