#include "solver/JacobiWorkers.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "solver/FlatLineSweeps.h"

JacobiWorkers::JacobiWorkers(const FlatLineRuns& line_runs, int thread_count) : lines(line_runs) {
  const int n = lines.line_count;
  const int parts = std::max(1, std::min(thread_count, n));
  // Balance the work: a line costs its entries for the sums and one more
  // for its update.
  const std::int64_t total = lines.entry_count + n;
  ranges.reserve(static_cast<std::size_t>(parts));
  int line = 0;
  std::int64_t done = 0;
  for (int p = 0; p < parts; ++p) {
    const int first = line;
    const std::int64_t target = total * (p + 1) / parts;
    // Leave at least one line for each range still to come.
    const int last_stop = n - (parts - 1 - p);
    while (line < last_stop && (done < target || line == first)) {
      done += lines.sizes[line] + 1;
      ++line;
    }
    if (p == parts - 1) line = n;
    ranges.push_back(Range{lines.positionOf(first), line, RelaxationStep()});
  }

  sync = std::make_unique<std::barrier<>>(static_cast<std::ptrdiff_t>(ranges.size()));
  threads.reserve(ranges.size() - 1);
  orphans.reserve(ranges.size() - 1);
  for (std::size_t t = 1; t < ranges.size(); ++t) {
    try {
      threads.emplace_back(&JacobiWorkers::serve, this, t);
    } catch (const std::system_error&) {
      // No thread for this range: the caller takes it, and the barrier
      // stops waiting for it.
      orphans.push_back(t);
      sync->arrive_and_drop();
    }
  }
}

JacobiWorkers::~JacobiWorkers() {
  stopping = true;
  if (!threads.empty()) sync->arrive_and_wait();
  for (std::thread& thread : threads) thread.join();
}

void JacobiWorkers::accumulate(const Range& range) {
  accumulateColumnLines(lines, range.from, range.stop, x, accumulator);
}

void JacobiWorkers::relax(Range& range) {
  range.measure = fresh;
  relaxStates(range.from.line, range.stop, x, accumulator, inverse_diagonal, range.measure);
}

void JacobiWorkers::serve(std::size_t index) {
  Range& range = ranges[index];
  for (;;) {
    sync->arrive_and_wait();  // start of a sweep, or the end
    if (stopping) return;
    accumulate(range);
    sync->arrive_and_wait();  // every sum is complete before any x changes
    relax(range);
    sync->arrive_and_wait();  // the measures are ready
  }
}

void JacobiWorkers::sweep(double* vector, double* sums, const double* inverse,
                          RelaxationStep& step) {
  x = vector;
  accumulator = sums;
  inverse_diagonal = inverse;
  fresh = step;
  const bool shared = !threads.empty();
  if (shared) sync->arrive_and_wait();
  accumulate(ranges[0]);
  for (std::size_t t : orphans) accumulate(ranges[t]);
  if (shared) sync->arrive_and_wait();
  relax(ranges[0]);
  for (std::size_t t : orphans) relax(ranges[t]);
  if (shared) sync->arrive_and_wait();
  // Parts in range order; the merged measure does not depend on it.
  step = ranges[0].measure;
  for (std::size_t t = 1; t < ranges.size(); ++t) step.merge(ranges[t].measure);
}
