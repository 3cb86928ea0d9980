// The memory estimate tarvex-iss makes before it loads a chain, printed for
// scripts/memory-estimate.sh, which compares it with the peak resident set
// of the real run:
//
//   memory_estimate BASE [-j] [-x]
//
// prints "states entries variables load check evaluate peak" (bytes; entries
// as sampled from the .arm file).
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/WorkerThreads.h"
#include "runctl/RunMemoryEstimate.h"
#include "statespace/ChainShape.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: memory_estimate BASE [-j] [-x]\n", stderr);
    return 2;
  }
  const std::optional<ChainShape> shape = measureChainShape(argv[1]);
  if (!shape) {
    std::fprintf(stderr, "memory_estimate: cannot read the header of %s.arm\n", argv[1]);
    return 1;
  }
  RunSettings settings;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "-j") == 0) settings.jacobi = true;
    if (std::strcmp(argv[i], "-x") == 0) settings.residual = true;
  }
  settings.threads = workerThreadCount();
  const MemoryEstimate e = estimateSequentialRun(*shape, settings);
  std::printf("%lld %.0f %lld %.0f %.0f %.0f %.0f\n", shape->states, shape->entries,
              shape->variables, e.load, e.check, e.evaluate, e.peak);
  return 0;
}
