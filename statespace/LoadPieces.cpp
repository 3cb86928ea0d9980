/*
 * Holds the piece size and worker count that tests may override. A setting of 0 falls back to the
 * default, and relaxed atomics suffice since each value is read on its own.
 */
#include "statespace/LoadPieces.h"

#include <atomic>

#include "base/WorkerThreads.h"

namespace load_pieces {

namespace {
std::atomic<std::size_t> bytes_setting{0};
std::atomic<int> workers_setting{0};
}  // namespace

std::size_t pieceBytes() {
  const std::size_t bytes = bytes_setting.load(std::memory_order_relaxed);
  return bytes != 0 ? bytes : kDefaultBytes;
}

int workers() {
  const int count = workers_setting.load(std::memory_order_relaxed);
  return count != 0 ? count : workerThreadCount();
}

void setForTesting(std::size_t bytes, int workers) {
  bytes_setting.store(bytes, std::memory_order_relaxed);
  workers_setting.store(workers, std::memory_order_relaxed);
}

}  // namespace load_pieces
