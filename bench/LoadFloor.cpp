// load_floor: the single-thread std::from_chars floor of reading a chain's
// .arm and .var files (FromCharsFloor.h), in CPU seconds, for the whole-run
// table of scripts/bench.sh. Best of `passes` (default 1) passes per file;
// the first pass also warms the page cache.
//
//   load_floor DIRECTORY/EXPERIMENT [PASSES]
//
// prints: arm_s <x> var_s <y> both_s <x + y>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/FromCharsFloor.h"

namespace {

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

template <class Pass>
double bestOf(int passes, Pass pass, const std::string& path) {
  double best = 0;
  volatile double sink = 0;
  for (int k = 0; k < passes; ++k) {
    const double start = threadSeconds();
    sink = sink + pass(path);
    const double spent = threadSeconds() - start;
    if (k == 0 || spent < best) best = spent;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s DIRECTORY/EXPERIMENT [PASSES]\n", argv[0]);
    return 2;
  }
  const std::string base = argv[1];
  const int passes = argc == 3 ? std::atoi(argv[2]) : 1;
  if (passes < 1) {
    std::fprintf(stderr, "%s: PASSES must be a positive whole number\n", argv[0]);
    return 2;
  }
  const double arm = bestOf(passes, armFromCharsPass, base + ".arm");
  const double var = bestOf(passes, varFromCharsPass, base + ".var");
  std::printf("arm_s %.3f var_s %.3f both_s %.3f\n", arm, var, arm + var);
  return 0;
}
