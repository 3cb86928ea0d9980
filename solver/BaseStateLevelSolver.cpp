#include "solver/BaseStateLevelSolver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pv/PerfCDB.h"
#include "report/OpenFailure.h"
#include "report/OutputLock.h"
#include "report/PathClash.h"
#include "report/ReportHelpers.h"
#include "report/RunProgress.h"
#include "report/StagedOutput.h"
#include "base/OptionScan.h"
#include "base/RunEnd.h"

namespace {

constexpr const char* kCommonOptions = "D:P:G:S:s:E:d:o:v::K:O:x:V:";

constexpr const char* kCommonUsage =
    "Options:\n"
    "-P <project name>\n"
    "-S <study name>\n"
    "-E <experiment name>\n"
    "-G <SSG path>: must end with a slash\n"
    "-s <solver path>: must end with a slash\n"
    "[-d <debug filename>]\n"
    "[-o <output filename>]\n"
    "[-v <verbosity level>]\n"
    "[-K <comment filename>]\n"
    "[-O <state probability filename>]\n";

// A repeated option replaces the earlier value, so the earlier copy goes.
void replaceCopy(char*& target, const char* value) {
  char* copy = strDup(value);
  delete[] target;
  target = copy;
}

// The comma-separated companion of the results file: the first ".txt" of the
// file's own name (never of a directory above it) becomes ".csv" and ends the
// name. A name without ".txt" gets ".csv" appended, so the two streams never
// share one file.
char* csvNameFor(const char* output_name) {
  const char* slash = strrchr(output_name, '/');
  const char* txt = strstr(slash != nullptr ? slash + 1 : output_name, ".txt");
  const size_t stem = txt != nullptr ? static_cast<size_t>(txt - output_name) : strlen(output_name);
  char* name = new char[stem + sizeof(".csv")];
  memcpy(name, output_name, stem);
  memcpy(name + stem, ".csv", sizeof(".csv"));
  return name;
}

FILE* openForWriting(const char* name, const char* failure_message) {
  FILE* f = openLockedOutput(name);
  if (f == nullptr) fatal_open_error(stdout, failure_message, name, errno);
  return f;
}

// A results file that exists and is not a regular file (a device, a pipe)
// has no name from which a companion file could sensibly be derived.
bool isSpecialFile(const char* name) {
  struct stat info;
  return stat(name, &info) == 0 && !S_ISREG(info.st_mode);
}

std::string orEmptyString(const char* s) { return s != nullptr ? s : ""; }

}  // namespace

double BaseStateLevelSolver::machine_epsilon = BaseStateLevelSolver::comp_eps();

double BaseStateLevelSolver::comp_eps() {
  double eps = 1.0;
  for (int i = 0; i < 53; ++i) eps /= 2.0;
  return eps;
}

BaseStateLevelSolver::BaseStateLevelSolver(BaseStateLevel* level, const char* name, int argc,
                                           char** argv)
    : solver_name(strDup(name)), state_level(level) {
  scanOptions(argc, argv, kCommonOptions, [this](int letter, const char* value) {
    switch (letter) {
      case 'D':
        parseDBSwitches(value);
        break;
      case 'P':
        replaceCopy(project_name, value);
        break;
      case 'S':
        replaceCopy(study_name, value);
        break;
      case 'E':
        replaceCopy(experiment_name, value);
        break;
      case 'G':
        replaceCopy(ssg_path, value);
        break;
      case 's':
        replaceCopy(solver_path, value);
        break;
      case 'd':
        debug_enabled = true;
        replaceCopy(debug_filename, value);
        break;
      case 'o': {
        output_enabled = true;
        replaceCopy(output_filename, value);
        char* csv = csvNameFor(value);
        delete[] csv_filename;
        csv_filename = csv;
        break;
      }
      case 'v':
        if (value == nullptr) {
          verbosity = 1;
        } else if (const std::optional<int> number = clampedInt(value)) {
          verbosity = *number;  // text without a number keeps the earlier value
        }
        break;
      case 'K':
        comment_filename = value;
        break;
      case 'O':
        state_prob_enabled = true;
        replaceCopy(state_prob_filename, value);
        break;
      case 'x':
        replaceCopy(export_filename, value);
        break;
      case 'V':
        replaceCopy(vector_filename, value);
        break;
      default:
        break;  // another component's letter
    }
    return true;
  });
}

void BaseStateLevelSolver::initialize() {
  // Without a state level (-G and -E both empty) there is nothing to solve;
  // that is as much a usage error as a missing option, and it is caught here,
  // before any file is created.
  if (project_name == nullptr || study_name == nullptr || experiment_name == nullptr ||
      ssg_path == nullptr || solver_path == nullptr || state_level == nullptr) {
    throw RunEnd(stderr, usageText(), 1);
  }
  if (!comment_filename.empty()) comment_filename.insert(0, solver_path);
  const bool csv_wanted = csvWanted();
  refuseClashingOutputs(csv_wanted);
  openOutputs(csv_wanted);
  initializeDatabaseData();
}

bool BaseStateLevelSolver::csvWanted() const {
  const bool csv_wanted = output_enabled && !isSpecialFile(output_filename);
  if (output_enabled && !csv_wanted) {
    fprintf(stderr,
            "Note: %s is not a regular file; no comma-separated results file is written.\n",
            output_filename);
    fflush(stderr);
  }
  return csv_wanted;
}

void BaseStateLevelSolver::refuseClashingOutputs(
    bool csv_wanted, const std::vector<NamedPath>& other_outputs) const {
  // No output may replace an input or another output: all are compared
  // before the first one is opened.
  const std::string base = orEmptyString(ssg_path) + orEmptyString(experiment_name);
  std::vector<NamedPath> inputs = {{"state space file", base + ".arm"},
                                   {"performance variable file", base + ".var"},
                                   {"PV type file", base + ".pvtype"},
                                   {"deterministic marker file", base + ".det"},
                                   {"global variable file", base + ".parm"}};
  if (!comment_filename.empty()) inputs.push_back({"comment file", comment_filename});
  std::vector<NamedPath> outputs;
  if (output_enabled) outputs.push_back({"results file", output_filename});
  if (csv_wanted) outputs.push_back({"comma-separated results file", csv_filename});
  if (debug_enabled) outputs.push_back({"debug file", debug_filename});
  if (state_prob_enabled) outputs.push_back({"state occupancy file", state_prob_filename});
  if (export_filename != nullptr) outputs.push_back({"export file", export_filename});
  if (vector_filename != nullptr) outputs.push_back({"vector file", vector_filename});
  for (const std::string& plot :
       plotFilePaths(*state_level, runNames(), STEADY_STATE_REWARD, -1.0, -1.0)) {
    outputs.push_back({"plot file", plot});
  }
  outputs.insert(outputs.end(), other_outputs.begin(), other_outputs.end());
  refuseClashingPaths(inputs, outputs);
  // Held to the end of the run: a second run with the same outputs is
  // refused instead of interleaving its results with this one's.
  std::vector<std::string> written_in_place;
  if (output_enabled) written_in_place.push_back(output_filename);
  if (debug_enabled) written_in_place.push_back(debug_filename);
  lockRunOutputs(outputs, written_in_place);
}

RunNames BaseStateLevelSolver::runNames() const {
  RunNames names;
  names.project = orEmpty(project_name);
  names.study = orEmpty(study_name);
  names.experiment = orEmpty(experiment_name);
  names.solver = orEmpty(solver_name);
  names.solver_directory = orEmpty(solver_path);
  names.state_space_directory = orEmpty(ssg_path);
  return names;
}

void BaseStateLevelSolver::writeRunExport(RunExport& run) const {
  run.project = orEmpty(project_name);
  run.study = orEmpty(study_name);
  run.experiment = orEmpty(experiment_name);
  run.state_space_directory = orEmpty(ssg_path);
  run.solver_directory = orEmpty(solver_path);
  run.method = orEmpty(solver_name);
  run.times.clear();
  for (RunPhase phase : {RunPhase::Loading, RunPhase::Switching, RunPhase::Checking,
                         RunPhase::Iterating, RunPhase::Evaluating}) {
    run.times.push_back({RunProgress::name(phase), runProgress().seconds(phase)});
  }
  if (!writeJsonExport(export_file, run)) fatal_error(stdout, "can't write export file");
}

void BaseStateLevelSolver::openOutputs(bool csv_wanted) {
  // From here on the staged outputs of this run are renamed together at its
  // normal end, and removed if it is interrupted.
  installOutputSignalCleanup();
  holdStagedCommits();
  outputs_pending = true;
  if (debug_enabled) debug_file = openForWriting(debug_filename, "can't open debug file");
  if (output_enabled) {
    output_file = openForWriting(output_filename, "can't open output file");
    csv_file = nullptr;
    if (csv_wanted) {
      csv_file = openStagedOutput(csv_filename);
      if (csv_file == nullptr) fatal_open_error(stdout, "can't open csv file", csv_filename, errno);
    }
  } else {
    output_file = stdout;
    csv_file = nullptr;
  }
  if (export_filename != nullptr) {
    export_file = openStagedOutput(export_filename);
    if (export_file == nullptr) {
      fatal_open_error(stdout, "can't open export file", export_filename, errno);
    }
  }
  if (vector_filename != nullptr) {
    vector_file = openStagedOutput(vector_filename);
    if (vector_file == nullptr) {
      fatal_open_error(stdout, "can't open vector file", vector_filename, errno);
    }
  }
}

void BaseStateLevelSolver::initializeDatabaseData() {
  initDBGlobals();
  auto* info = static_cast<SolverDBInfo*>(malloc(sizeof(SolverDBInfo)));
  if (info == nullptr) throw std::bad_alloc();
  free(db_info);
  db_info = info;
  SolverDBInfo_Init(db_info);
}

void BaseStateLevelSolver::closeOutputs(bool complete) {
  outputs_pending = false;
  if (!complete) {
    discardStagedOutputs();
    csv_file = nullptr;
    state_prob_file = nullptr;
    export_file = nullptr;
    vector_file = nullptr;
  } else {
    // Every staged file is checked before the results say "Finished:", and
    // renamed only after the results file closed without error.
    FILE* csv = csv_file;
    csv_file = nullptr;
    if (csv != nullptr) finishStagedOutput(csv);
    FILE* occupancy = state_prob_file;
    state_prob_file = nullptr;
    if (occupancy != nullptr) finishStagedOutput(occupancy);
    FILE* exported = export_file;
    export_file = nullptr;
    if (exported != nullptr) finishStagedOutput(exported);
    FILE* vector = vector_file;
    vector_file = nullptr;
    if (vector != nullptr) finishStagedOutput(vector);
  }
  if (output_file != nullptr) fprintf(output_file, "Finished: %s\n", getAsciiTime());
  FILE* results = output_file;
  output_file = nullptr;
  closeCheckedOutput(results, output_enabled ? orEmptyString(output_filename) : "standard output");
  FILE* debug = debug_file;
  debug_file = nullptr;
  if (debug_enabled) closeCheckedOutput(debug, orEmptyString(debug_filename));
  if (complete) commitStagedOutputs();
}

BaseStateLevelSolver::~BaseStateLevelSolver() {
  // Only a solver that was initialized has a run to close.
  if (output_file != nullptr) fprintf(output_file, "Finished: %s\n", getAsciiTime());
  for (char* s : {solver_name, ssg_path, solver_path, project_name, study_name, experiment_name,
                  debug_filename, output_filename, csv_filename, state_prob_filename,
                  export_filename, vector_filename}) {
    delete[] s;
  }
  free(db_info);
  if (debug_enabled && debug_file != nullptr) fclose(debug_file);
  if (output_enabled && output_file != nullptr) fclose(output_file);
  // Without closeOutputs the run did not reach its normal end: its staged
  // outputs never replace the previous files.
  if (outputs_pending) discardStagedOutputs();
}

void BaseStateLevelSolver::ShowCommonCmdLineOptions(const char* /*name*/) {
  fputs(kCommonUsage, stderr);
}

const char* BaseStateLevelSolver::commonUsageText() { return kCommonUsage; }

std::string BaseStateLevelSolver::usageText() const {
  return std::string(kCommonUsage) + (method_usage != nullptr ? method_usage : "");
}
