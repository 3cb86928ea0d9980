/*
 * Refuses a sequential run whose estimated peak memory exceeds the limit the process may use.
 * refuseSequentialRunThatCannotFit finds the state-space files from -G and -E, measures the
 * chain's shape, reads -j and -x into the run settings, adds the worker thread count, and compares
 * the estimate with the limit. memoryRefusal builds the message, and memoryFigure prints its
 * sizes. The environment variable named by kIgnoreMemoryLimitVariable, set to exactly "1", skips
 * the check.
 */
#include "runctl/MemoryCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "base/OptionScan.h"
#include "base/RunEnd.h"
#include "base/WorkerThreads.h"
#include "runctl/RunMemoryEstimate.h"
#include "solver/RunEndMessages.h"
#include "statespace/ChainShape.h"

bool memoryLimitIgnored(const char* setting) {
  // Only the exact value "1" counts: "0", "yes" or an empty value leave the check on.
  return setting != nullptr && std::strcmp(setting, "1") == 0;
}

std::string memoryFigure(double bytes) {
  constexpr double kMiB = 1024.0 * 1024.0;
  char text[64];
  // Below 1 GiB whole MiB, otherwise GiB with one decimal: 536870912 bytes show as 512 MiB,
  // 1610612736 as 1.5 GiB.
  if (bytes < 1024 * kMiB) {
    std::snprintf(text, sizeof text, "%.0f MiB", bytes / kMiB);
  } else {
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024 * kMiB));
  }
  return text;
}

std::optional<std::string> memoryRefusal(const std::string& program, double need,
                                         const MemoryLimit& limit, bool per_process,
                                         int sharing) {
  // Written as !(need > limit) so that a NaN need is let through as well.
  if (!(need > limit.bytes)) return std::nullopt;
  const char* each = per_process ? " per process" : "";
  std::string line = program + ": needs about " + memoryFigure(need) + each + "; " +
                     memoryFigure(limit.bytes) + each + " available: " +
                     limitSourceText(limit.source);
  if (sharing > 1 && limit.source != LimitSource::AddressSpace) {
    line += ", shared by " + std::to_string(sharing) + " processes on this machine";
  }
  line += " (" + std::string(kIgnoreMemoryLimitVariable) + "=1 runs it all the same)\n";
  return std::string(kOutOfMemoryMessage) + line;
}

std::string stateSpaceBaseName(int argc, char** argv) {
  std::string directory;
  std::string experiment;
  scanOptions(argc, argv, "G:E:", [&](int letter, const char* value) {
    if (letter == 'G') directory = value;
    if (letter == 'E') experiment = value;
    return true;
  });
  return directory + experiment;
}

void refuseSequentialRunThatCannotFit(int argc, char** argv) {
  if (memoryLimitIgnored(std::getenv(kIgnoreMemoryLimitVariable))) return;
  const std::string base = stateSpaceBaseName(argc, argv);
  // With neither -G nor -E there is nothing to measure, so the check is skipped.
  if (base.empty()) return;
  // A model with a marker file is refused by the loader, whatever its size.
  struct stat info;
  if (stat((base + ".det").c_str(), &info) == 0) return;
  const std::optional<ChainShape> shape = measureChainShape(base);
  // A chain whose shape cannot be measured is let through unchecked.
  if (!shape) return;
  RunSettings settings;
  scanOptions(argc, argv, "jx:", [&](int letter, const char*) {
    if (letter == 'j') settings.jacobi = true;
    if (letter == 'x') settings.residual = true;
    return true;
  });
  settings.threads = workerThreadCount();
  const MemoryEstimate estimate = estimateSequentialRun(*shape, settings);
  const MemoryLimit limit = memoryLimit(processMemorySources());
  if (const std::optional<std::string> refusal = memoryRefusal("tarvex-iss", estimate.peak, limit)) {
    throw RunEnd(stderr, *refusal, 1);
  }
}
