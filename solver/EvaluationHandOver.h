// The hand-over of a solver's vector to the performance-variable
// evaluation: perfcdb with the solver, which passes on the names the
// evaluation needs of it (pv/PerfCDB.h).
#pragma once

#include <cstdio>
#include <vector>

#include "pv/PerfCDB.h"

class BaseStateLevel;
class BaseStateLevelSolver;

// On workerThreadCount() threads.
void perfcdb(BaseStateLevel* level, BaseStateLevelSolver* solver, const double* probabilities,
             FILE* resultsFile, FILE* csvFile, int initArg1, int distArg, double startTime,
             double stopTime, int initArg2, bool complementary, RewardType rewardType,
             const char* dbEntity, int dbExpIndex,
             std::vector<VariableSummary>* summaries = nullptr);

void perfcdb(BaseStateLevel* level, BaseStateLevelSolver* solver, const double* probabilities,
             FILE* resultsFile, FILE* csvFile, int initArg1, int distArg, double startTime,
             double stopTime, int initArg2, bool complementary, RewardType rewardType,
             const char* dbEntity, int dbExpIndex, int threads,
             std::vector<VariableSummary>* summaries = nullptr);
