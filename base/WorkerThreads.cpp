/*
 * Derives the thread count from the hardware count, lowered by a TARVEX_THREADS setting.
 */
#include "base/WorkerThreads.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

int workerThreadCount(unsigned hardware, const char* setting) {
  const int available = hardware == 0 ? 1 : static_cast<int>(hardware);
  if (setting == nullptr) return available;
  int asked = 0;
  const char* end = setting + std::strlen(setting);
  const auto [stop, error] = std::from_chars(setting, end, asked);
  // The whole text must be digits: "", "4x", "0" and "-2" fall back; with hardware 8, "3" gives 3
  // and "12" gives 8.
  if (error != std::errc() || stop != end || asked < 1) return available;
  return asked < available ? asked : available;
}

int workerThreadCount() {
  return workerThreadCount(std::thread::hardware_concurrency(), std::getenv("TARVEX_THREADS"));
}
