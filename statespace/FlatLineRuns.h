// The flat state level's per-line storage seen as a few runs of consecutive
// lines whose entries lie back to back, so that a sweep can walk the lines
// with two moving positions and the line sizes alone, in registers, instead
// of asking for every line through the traversal classes. The runs describe
// the storage as it was when they were taken: a switch of orientation or
// the block build makes them stale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Lines first_line .. end_line-1; the entries of line first_line start at
// `rates` and `minor_index`, and each following line starts where the one
// before it ends.
struct FlatLineRun {
  int first_line;
  int end_line;
  const double* rates;
  const int* minor_index;
};

// Where a walk starts: line `line`, which lies in run `run`, begins at
// `rates` and `minor_index`.
struct FlatLinePosition {
  std::size_t run;
  int line;
  const double* rates;
  const int* minor_index;
};

struct FlatLineRuns {
  int line_count = 0;
  const int* sizes = nullptr;       // entries of each line
  std::vector<FlatLineRun> runs;    // ascending, together covering every line
  std::int64_t entry_count = 0;     // all lines together

  // The start of line `line` (0 .. line_count; line_count gives the end).
  FlatLinePosition positionOf(int line) const;

  // Calls visit(i, rates, minor_index, size) for lines first .. stop-1 in
  // ascending order, starting from `from`, which must be the position of
  // `first`.
  template <class Visit>
  void walk(const FlatLinePosition& from, int stop, Visit&& visit) const {
    std::size_t r = from.run;
    int i = from.line;
    const double* rates = from.rates;
    const int* minor = from.minor_index;
    const int* const size = sizes;
    while (i < stop) {
      const int run_stop = runs[r].end_line < stop ? runs[r].end_line : stop;
      for (; i < run_stop; ++i) {
        const int k = size[i];
        visit(i, rates, minor, k);
        rates += k;
        minor += k;
      }
      if (++r == runs.size()) break;
      rates = runs[r].rates;
      minor = runs[r].minor_index;
    }
  }
};
