// One row record of a generated .arm file: the row number, its entries in
// ascending column order, and the closing 0.
#pragma once

#include <cstdint>

#include "bench/TextWriter.h"

// Rates are whole numbers of 1e-4 and are written with four decimals.
inline constexpr int kRateDecimals = 4;

struct ArmEntry {
  std::int64_t column;  // 0-based
  std::int64_t rate;    // in units of 1e-4
};

// Columns in ascending order; rows are short (at most sixteen entries), so an
// insertion sort is the fastest.
inline void sortByColumn(ArmEntry* entries, int count) {
  for (int k = 1; k < count; ++k) {
    const ArmEntry moving = entries[k];
    int at = k;
    for (; at > 0 && entries[at - 1].column > moving.column; --at) entries[at] = entries[at - 1];
    entries[at] = moving;
  }
}

inline void writeArmRow(TextWriter& out, std::int64_t row, const ArmEntry* entries, int count) {
  out.putInt(row + 1);
  for (int k = 0; k < count; ++k) {
    out.put(' ');
    out.putInt(entries[k].column + 1);
    out.put(' ');
    out.putFixed(entries[k].rate, kRateDecimals);
  }
  out.put(" 0\n");
}

