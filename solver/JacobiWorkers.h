// The Jacobi sweep over the flat state level's column lines on several
// threads. A column's sum depends only on that column's entries in their
// stored order and the previous sweep's vector, so the columns are split
// into one consecutive range per thread and every sum comes out as on one
// thread; the update pass is split by the same ranges, and the sweep's
// measures of the parts are merged (a maximum and a NaN watch, neither of
// which depends on the order). The results are the same bits for every
// number of threads.
//
// The calling thread takes the first range; the others are kept waiting
// between sweeps for as long as the object lives.
#pragma once

#include <barrier>
#include <memory>
#include <thread>
#include <vector>

#include "solver/RelaxationStep.h"
#include "statespace/FlatLineRuns.h"

class JacobiWorkers {
 public:
  // Splits the lines of `lines`, which must outlive this object, into
  // `threads` ranges of about equal work (at most one per line) and starts
  // a thread for each range after the first. Should the system refuse a
  // thread, its range is left to the calling thread.
  JacobiWorkers(const FlatLineRuns& lines, int threads);
  ~JacobiWorkers();
  JacobiWorkers(const JacobiWorkers&) = delete;
  JacobiWorkers& operator=(const JacobiWorkers&) = delete;

  // One sweep: accumulator[c] collects the sum of column c from the
  // previous vector x, then every x[i] is relaxed from it and the
  // accumulator cleared; `step` takes in the measures of every part.
  void sweep(double* x, double* accumulator, const double* inverse_diagonal,
             RelaxationStep& step);

  int rangeCount() const { return static_cast<int>(ranges.size()); }

 private:
  // Kept on a cache line of its own: each thread writes its measure.
  struct alignas(64) Range {
    FlatLinePosition from;
    int stop;
    RelaxationStep measure;
  };

  void accumulate(const Range& range);
  void relax(Range& range);
  // The loop of a started thread: its range of every sweep until `stopping`.
  void serve(std::size_t index);

  const FlatLineRuns& lines;
  std::vector<Range> ranges;
  // Every sweep passes it three times: start, sums done, updates done.
  std::unique_ptr<std::barrier<>> sync;
  std::vector<std::thread> threads;
  // Range indices whose thread could not be started; the caller does them.
  std::vector<std::size_t> orphans;

  // What the current sweep works on; written before its start.
  double* x = nullptr;
  double* accumulator = nullptr;
  const double* inverse_diagonal = nullptr;
  RelaxationStep fresh;
  bool stopping = false;
};
