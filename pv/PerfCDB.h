// Evaluation of the performance variables from a solution vector: mean,
// variance and distribution of each selected PV, written as text, plot
// files and CSV blocks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "pv/RunNames.h"
#include "report/JsonExport.h"

class BaseStateLevel;

// Which PVs perfcdb evaluates: the type codes of the PV type file, plus 4
// for every PV. A code other than 3 and 4 also needs a matching start time.
enum RewardType : int {
  STEADY_STATE_REWARD = 3,
  ALL_REWARDS = 4,
};

// Evaluates the PVs that `rewardType` selects: the results lines, both
// plot files and the CSV block of each. `names` are the run's (the solver's
// names, handed over by it). The PVs' mean, variance and distribution are
// computed on up to `threads` threads at once, and everything is written in
// PV order from the calling thread: the files are the same, byte for byte,
// for every thread count. 1 or less: everything on the calling thread. With
// `summaries`, each evaluated PV's name, mean, variance and (x, P(X = x))
// points are appended there as well (for the export file).
void perfcdb(BaseStateLevel* level, const RunNames& names, const double* probabilities,
             FILE* resultsFile, FILE* csvFile, int initArg1, int distArg, double startTime,
             double stopTime, int initArg2, bool complementary, RewardType rewardType,
             const char* dbEntity, int dbExpIndex, int threads,
             std::vector<VariableSummary>* summaries = nullptr);

// The paths of the plot files that perfcdb would write with these
// arguments, for the clash check made before any output is opened.
std::vector<std::string> plotFilePaths(const BaseStateLevel& level, const RunNames& names,
                                       RewardType rewardType, double startTime, double stopTime);

// Every state in which some PV has a non-zero reward component, once each,
// in order of discovery. The caller owns `states` and `marked` (delete[]).
void FindNonzeroRewards(BaseStateLevel* level, int& count, int*& states, bool& anySecond,
                        bool*& marked);
void FindNonzeroRewards(BaseStateLevel* level, int& count, int*& states);
