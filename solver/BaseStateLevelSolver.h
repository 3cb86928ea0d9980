// The abstract base of every solver: the options common to all solvers, the
// output files, the start and end of the run's report, timing and the
// results record. The numerical method lives in the derived classes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "pv/RunNames.h"
#include "report/JsonExport.h"
#include "report/PathClash.h"
#include "report/SolverDBInfo.h"
#include "solver/IterationOutcome.h"

class BaseStateLevel;

class BaseStateLevelSolver {
 public:
  BaseStateLevelSolver(BaseStateLevel* level, const char* name, int argc, char** argv);
  BaseStateLevelSolver(const BaseStateLevelSolver&) = delete;
  BaseStateLevelSolver& operator=(const BaseStateLevelSolver&) = delete;
  virtual ~BaseStateLevelSolver();

  // How the solve ended; AbsorbingState (no results) ends the program with status 1.
  virtual IterationOutcome solve() = 0;
  virtual void initialize();
  // The normal end of a run: checks and closes every output, writing
  // "Finished:" to the results; `complete` renames the staged outputs
  // (CSV, occupancy, export, vector, plot files) to their final names,
  // otherwise they are removed. A failed write ends the run through
  // fatal_error.
  void closeOutputs(bool complete);
  virtual void ShowCmdLineOptions() = 0;

  // The steps of initialize that open the outputs, for a solver that drives
  // them itself. Whether the CSV companion of -o is written: not beside a
  // results "file" that is a device or a pipe (a note on standard error
  // says so).
  bool csvWanted() const;
  // Throws RunEnd when an output would replace an input or another output,
  // or when another run holds one of the outputs (locked from here to the
  // end of the run); comment_filename must already carry the solver
  // directory. `other_outputs` are files that a library writes for the run.
  void refuseClashingOutputs(bool csv_wanted,
                             const std::vector<NamedPath>& other_outputs = {}) const;
  // Opens debug and results files, stages CSV, export and vector, and holds the
  // staged commits until closeOutputs. A file that cannot be opened ends
  // the run through fatal_error.
  void openOutputs(bool csv_wanted);

  // The names the evaluation prints and builds file names from; a name
  // not given is empty.
  RunNames runNames() const;

  // Completes `run` with the names of the command line, the method and the
  // phase times, and writes it to the export file; a failed write ends the
  // run through fatal_error.
  void writeRunExport(RunExport& run) const;

  void ShowCommonCmdLineOptions(const char* name);
  // The full usage text: the common lines, then the method's own line.
  std::string usageText() const;
  // The common lines alone.
  static const char* commonUsageText();
  void initializeDatabaseData();
  static double comp_eps();

  // Picks SORSolver, or JacobiSolver when -j is on the command line.
  static BaseStateLevelSolver* createStateLevelSolver(BaseStateLevel* level, int argc, char** argv);

  static double machine_epsilon;

  // Owned strings (made by strDup), null until their option is given.
  char* solver_name = nullptr;
  BaseStateLevel* state_level = nullptr;  // not owned
  char* ssg_path = nullptr;
  char* solver_path = nullptr;
  char* project_name = nullptr;
  char* study_name = nullptr;
  char* experiment_name = nullptr;
  char* debug_filename = nullptr;
  char* output_filename = nullptr;
  char* csv_filename = nullptr;
  std::string comment_filename;
  bool debug_enabled = false;
  bool output_enabled = false;
  bool state_prob_enabled = false;
  char* state_prob_filename = nullptr;
  int verbosity = 0;
  FILE* output_file = nullptr;
  FILE* csv_file = nullptr;
  FILE* debug_file = nullptr;
  FILE* state_prob_file = nullptr;
  // -x: the JSON record of the run, opened with the other outputs.
  char* export_filename = nullptr;
  FILE* export_file = nullptr;
  // -V: the whole vector at full precision, staged with the other outputs.
  char* vector_filename = nullptr;
  FILE* vector_file = nullptr;
  double user_time = 0;
  double system_time = 0;
  SolverDBInfo* db_info = nullptr;

 protected:
  // The derived class's line of the usage text, after the common lines.
  const char* method_usage = nullptr;

 private:
  // Between initialize and closeOutputs: staged outputs wait for the end.
  bool outputs_pending = false;
};
