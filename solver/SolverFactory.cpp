#include "base/OptionScan.h"
#include "solver/BaseStateLevelSolver.h"
#include "solver/JacobiSolver.h"
#include "solver/SORSolver.h"

BaseStateLevelSolver* BaseStateLevelSolver::createStateLevelSolver(BaseStateLevel* level, int argc,
                                                                   char** argv) {
  bool jacobi = false;
  // Only whether -j is there matters, so the scan stops at the first one.
  scanOptions(argc, argv, "j", [&jacobi](int letter, const char*) {
    jacobi = letter == 'j';
    return !jacobi;
  });
  if (jacobi) return new JacobiSolver(level, argc, argv);
  return new SORSolver(level, argc, argv);
}
