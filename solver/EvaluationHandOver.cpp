/*
 * Forwards a solver's result vector to the performance-variable evaluation. The first overload
 * fills in workerThreadCount() as the thread count, and the second replaces the solver with the
 * run names it reports, so both end in the perfcdb that takes names.
 */
#include "solver/EvaluationHandOver.h"

#include "base/WorkerThreads.h"
#include "solver/BaseStateLevelSolver.h"

void perfcdb(BaseStateLevel* level, BaseStateLevelSolver* solver, const double* probabilities,
             FILE* resultsFile, FILE* csvFile, int initArg1, int distArg, double startTime,
             double stopTime, int initArg2, bool complementary, RewardType rewardType,
             const char* dbEntity, int dbExpIndex, std::vector<VariableSummary>* summaries) {
  perfcdb(level, solver, probabilities, resultsFile, csvFile, initArg1, distArg, startTime,
          stopTime, initArg2, complementary, rewardType, dbEntity, dbExpIndex,
          workerThreadCount(), summaries);
}

void perfcdb(BaseStateLevel* level, BaseStateLevelSolver* solver, const double* probabilities,
             FILE* resultsFile, FILE* csvFile, int initArg1, int distArg, double startTime,
             double stopTime, int initArg2, bool complementary, RewardType rewardType,
             const char* dbEntity, int dbExpIndex, int threads,
             std::vector<VariableSummary>* summaries) {
  // runNames() is read from the solver here; every other argument, including the optional
  // summaries list, passes through unchanged.
  perfcdb(level, solver->runNames(), probabilities, resultsFile, csvFile, initArg1, distArg,
          startTime, stopTime, initArg2, complementary, rewardType, dbEntity, dbExpIndex, threads,
          summaries);
}
