// Evaluation of the steady-state performance variables over the distributed
// solution: means and variances from per-rank partial sums, and each PV's
// distribution as its distinct values with their probabilities summed in
// state order, handed from rank to rank, so that no rank holds more than the
// distinct values. Rank 0 writes the same results lines, plot files and CSV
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
