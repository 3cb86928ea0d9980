// Evaluation of the steady-state performance variables over the distributed
// solution: means and variances from per-rank partial sums, and each PV's
// distribution from per-rank sorted lists of (value, summed probability)
// merged on rank 0 as they stream in, so that rank 0 holds the distinct
// values only. Rank 0 writes the same results lines, plot files and CSV
// blocks as the sequential evaluation.
#pragma once

#include <cstdio>
#include <vector>

#include <petscvec.h>

#include "mpi/VarShare.h"
#include "pv/RunNames.h"
#include "report/JsonExport.h"

class PVNameLevel;

struct RewardOutput {
  // Rank 0 only (null or empty elsewhere).
  PVNameLevel* names = nullptr;
  RunNames run;
  FILE* results = nullptr;
  FILE* csv = nullptr;
  bool complementary = false;
  int exp_index = 0;
  // When not null, each evaluated PV's summary for the export file.
  std::vector<VariableSummary>* summaries = nullptr;
};

// Collective. `selected` lists the PVs to evaluate, the same on every rank.
void evaluateRewards(const VarShare& rewards, Vec x, const std::vector<int>& selected,
                     const RewardOutput& out);

// Collective: the ascending distinct values of every rank's sorted list,
// each with its probabilities summed, on rank 0 (empty elsewhere). Lists
// hold (value, probability) pairs flat; equal values are merged by exact
// comparison. Exposed for the tests.
std::vector<double> mergeDistributionOnRankZero(const std::vector<double>& local);
