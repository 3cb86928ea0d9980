// Entry point of the distributed solver: the same command line, files and
// results as the sequential solver, with PETSc's own options after "--".
// Each rank reads its share of the state space, the chosen method solves
// Qᵀπ = 0 over the distributed matrix, and rank 0 writes every output file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <petscsys.h>

#include "mpi/ArmShare.h"
#include "mpi/ClosedClassCheck.h"
#include "mpi/DistributedRewards.h"
#include "mpi/GeneratorMatrix.h"
#include "mpi/LongRunParts.h"
#include "mpi/GeneratorResidual.h"
#include "mpi/LauncherTerminal.h"
#include "mpi/Methods.h"
#include "mpi/MpiCommandLine.h"
#include "mpi/MpiSteadyStateSolver.h"
#include "mpi/OccupancyFile.h"
#include "mpi/PVNameLevel.h"
#include "mpi/RankMemoryCheck.h"
#include "mpi/RunEndOnAllRanks.h"
#include "pv/SkippedVariables.h"
#include "runctl/LargeBlocks.h"
#include "mpi/VarShare.h"
#include "report/JsonExport.h"
#include "report/ReportHelpers.h"
#include "report/RunProgress.h"
#include "report/StagedOutput.h"
#include "runctl/CommandLineCheck.h"
#include "runctl/MemoryCheck.h"
#include "base/RunEnd.h"
#include "base/TarvexGetopt.h"
#include "solver/LongRunReport.h"
#include "solver/ReducibleChainMessage.h"
#include "solver/RunEndMessages.h"
#include "solver/SolveReport.h"
#include "statespace/BaseStateLevel.h"
#include "statespace/LoadFailure.h"

namespace {

constexpr const char* kProgramName = "tarvex-iss-mpi";

// The PV indices that the steady-state evaluation reports, as rank 0 read
// them from the PV type file, for every rank.
std::vector<int> steadyStatePVs(const PVNameLevel* level, int pv_count) {
  std::vector<int> selected;
  if (level != nullptr) {
    for (int i = 0; i < pv_count; ++i) {
      if (level->isSteadyState(i)) selected.push_back(i);
    }
  }
  int count = static_cast<int>(selected.size());
  MPI_Bcast(&count, 1, MPI_INT, 0, PETSC_COMM_WORLD);
  selected.resize(static_cast<std::size_t>(count));
  MPI_Bcast(selected.data(), count, MPI_INT, 0, PETSC_COMM_WORLD);
  return selected;
}

// Ends the whole job from this process alone, when the others may be waiting
// for it in a collective call. Its staged outputs go first: the abort gives
// no later chance to remove them.
[[noreturn]] void abortJob(int status) {
  runProgress().finish();
  discardStagedOutputs();
  std::fflush(nullptr);
  MPI_Abort(PETSC_COMM_WORLD, status);
  std::abort();  // not reached: MPI_Abort does not return
}

// A PETSc call that fails (memory, an option after "--" it cannot use) ends
// the whole job: the other processes would otherwise wait for this one.
PetscErrorCode abortOnPetscError(MPI_Comm, int, const char* function, const char*,
                                 PetscErrorCode code, PetscErrorType, const char* message,
                                 void*) {
  runProgress().finish();
  if (code == PETSC_ERR_MEM) {
    std::fputs(kOutOfMemoryMessage, stderr);
  } else {
    std::fprintf(stderr, "PETSc error %d in %s: %s\n", static_cast<int>(code),
                 function != nullptr ? function : "?", message != nullptr ? message : "");
  }
  abortJob(1);
}

// The state space as the distributed run holds it.
struct StateSpace {
  GeneratorMatrix matrix;
  int state_count = 0;
  int initial = 0;  // 0-based, as read: not checked against the states
  VarShare rewards;
  std::unique_ptr<PVNameLevel> names;  // rank 0 only
  std::vector<int> selected;           // the PVs to evaluate, on every rank
};

// Collective: the state space, in the order of the sequential loader. A
// state space that cannot be used ends the run.
StateSpace load(const std::string& base, Method method, int rank) {
  int marker = 0;
  if (rank == 0) {
    // A marker file's presence is what counts; a pipe of that name is refused,
    // not opened, since opening it would wait for a writer.
    struct stat info;
    if (stat((base + ".det").c_str(), &info) == 0) {
      marker = static_cast<int>(S_ISREG(info.st_mode) ? LoadFailure::DeterministicModel
                                                         : LoadFailure::NotRegularFile);
    }
  }
  MPI_Bcast(&marker, 1, MPI_INT, 0, PETSC_COMM_WORLD);
  if (marker != 0) endJobWithRunEnd(loadFailureEnd(static_cast<LoadFailure>(marker), base + ".det"));
  ArmShare arm = readArmShare(PETSC_COMM_WORLD, base + ".arm");

  // The matrix is built, and the parsed rows released, before the reward
  // values are read, so that the two never take memory at the same time.
  StateSpace space;
  space.state_count = arm.state_count;
  space.initial = arm.start_state;
  space.matrix = assembleTransposedGenerator(arm, method != Method::Jacobi);
  std::vector<std::int64_t>().swap(arm.row_start);
  std::vector<int>().swap(arm.columns);
  std::vector<double>().swap(arm.rates);

  space.rewards = readVarShare(PETSC_COMM_WORLD, base + ".var", arm);
  bool type_file_failed = false;
  if (rank == 0) {
    space.names =
        std::make_unique<PVNameLevel>(arm.state_count, arm.start_state, space.rewards.names);
    type_file_failed = !space.names->readPVTypeFileIfPresent(base + ".pvtype");
  }
  endJobIfRankZeroFailed(PETSC_COMM_WORLD, type_file_failed, 1, [&space] {
    std::fputs(space.names->pv_type_failure.c_str(), stderr);
  });
  space.selected = steadyStatePVs(space.names.get(), space.rewards.pv_count);
  return space;
}

// Collective: why the iteration cannot solve the chain (an absorbing state,
// two or more closed classes), or empty. `classes` receives the check, and
// `states_note` (rank 0) the states that make the chain unsolvable.
std::string unsolvableChain(const GeneratorMatrix& g, ClassCheck& classes,
                            std::string& states_note) {
  if (g.first_absorbing >= 0) {
    const AbsorbingStates absorbing = findAbsorbingStates(g.diagonal);
    states_note = absorbingStatesNote(absorbing.first, absorbing.count);
    return kAbsorbingStateMessage;
  }
  classes = checkClosedClasses(g.matrix);
  if (!classes.class_sizes.empty()) {
    states_note = closedClassesNote(classes.classes);
    return reducibleChainMessage(classes.class_sizes);
  }
  return {};
}

// Collective: the chosen method from the uniform vector; `x` receives the
// normalised vector and the solver the time it took.
IterationSettings iterationSettings(const MpiSteadyStateSolver& solver, int rank) {
  IterationSettings settings;
  settings.accuracy = solver.accuracy;
  settings.weight = solver.weight;
  settings.maxiter = solver.maxiter;
  settings.verbosity = solver.verbosity;
  settings.progress = rank == 0 ? solver.output_file : nullptr;
  return settings;
}

MethodResult solve(GeneratorMatrix& g, MpiSteadyStateSolver& solver, PetscInt reached_by_all,
                   Vec x, int rank) {
  const IterationSettings settings = iterationSettings(solver, rank);

  const std::clock_t start = std::clock();
  const MethodResult result = runMethod(g, solver.method, x, settings, reached_by_all);
  solver.user_time = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  solver.system_time = 0;
  return result;
}

// Collective: the solver report (for a long run, `long_run` with the report
// of its parts), the state-occupancy and vector files, the performance
// variables and the export file; rank 0 writes them all.
void write(MpiSteadyStateSolver& solver, const StateSpace& space, const MethodResult& result,
           long long nonzero, double residual, Vec x, int rank,
           const LongRunSummary* long_run = nullptr) {
  if (rank == 0) {
    if (long_run != nullptr) {
      solver.reportLongRun(*long_run, space.state_count, nonzero);
    } else {
      solver.report(result, space.state_count, nonzero);
      solver.writeRunEndNotes(result, space.state_count);
    }
  }
  if (solver.state_prob_enabled) writeOccupancyFile(solver.state_prob_file, x);
  if (solver.vector_filename != nullptr) writeVectorFile(solver.vector_file, x);
  std::vector<VariableSummary> variables;
  RewardOutput out;
  if (rank == 0) {
    writeEvaluationHeading(solver.output_file);
    // As the sequential solver does when its evaluation begins.
    noteSkippedVariables(*space.names, stderr);
    // The results appearing on the terminal keep the line away.
    runProgress().enter(RunPhase::Evaluating, isatty(fileno(solver.output_file)) == 0);
    out.names = space.names.get();
    out.run = solver.runNames();
    out.results = solver.output_file;
    out.csv = solver.csv_file;
    out.complementary = solver.complementary_cdf;
    out.exp_index = db_exp_index;
    if (solver.export_file != nullptr) out.summaries = &variables;
  }
  evaluateRewards(space.rewards, x, space.selected, out);
  if (rank == 0) {
    solver.writeExport(result, space.state_count, nonzero, residual, std::move(variables));
  }
  runProgress().finish();
}

int run(int argc, char** argv) {
  int rank = 0;
  MPI_Comm_rank(PETSC_COMM_WORLD, &rank);
  const auto check = checkMpiCommandLine(argc, argv, rank);
  // The method's name belongs to the command line: it is checked before
  // anything is loaded, as the other options are.
  auto solver = std::make_unique<MpiSteadyStateSolver>(nullptr, argc, argv);
  solver->refuseUnknownMethod();

  const std::string base = stateSpaceBaseName(argc, argv);
  optind = 0;
  if (rank == 0) {
    // The same status line as the sequential solver's, from rank 0 alone:
    // the phases are collective, and rank 0 stands for the others.
    const LauncherTerminal terminal = findLauncherTerminal();
    if (terminal.shown) {
      runProgress().useProgramName("tarvex-iss-mpi");
      runProgress().showOn(STDERR_FILENO, terminal.width_fd);
      installOutputSignalCleanup();
      runProgress().startTicker();
    }
  }
  if (base.empty()) {
    // Without a state space there is nothing to solve: the usage text.
    endJob(1, [&] {
      std::fputs("ERROR: no FlatStateLevel file provided.\n", stdout);
      std::fflush(stdout);
      solver->ShowCmdLineOptions();
      std::fputs(CommandLineCheck::helpHint("tarvex-iss-mpi").c_str(), stderr);
    });
  }

  // A chain that cannot fit is refused on every rank before it is loaded
  // and before any output exists.
  refuseDistributedRunThatCannotFit(PETSC_COMM_WORLD, base, solver->method,
                                    solver->export_filename != nullptr);

  // Phase times for the export file, as rank 0 sees them; the matrix is
  // assembled while loading, so no time goes to switching. Each rank reads
  // its own share: the line counts rank 0's bytes.
  runProgress().enter(RunPhase::Loading);
  StateSpace space = load(base, solver->method, rank);
  // Before any output is opened, so that a refused run leaves the previous files.
  if (solver->long_run && !initialStateInRange(space.initial, space.state_count)) {
    endJob(1, [&] {
      std::fputs(initialStateRefusal(kProgramName, space.initial, space.state_count,
                                     base + ".arm")
                     .c_str(),
                 stderr);
    });
  }
  runProgress().clear();
  solver->state_level = space.names.get();
  solver->initialize();
  runProgress().enter(RunPhase::Checking);

  ClassCheck classes;
  std::string states_note;
  const std::string refusal = unsolvableChain(space.matrix, classes, states_note);
  // A chain with one closed class has the same limit from every start: -i
  // changes nothing there.
  const bool long_run = !refusal.empty() && solver->long_run;
  if (!refusal.empty() && !long_run) {
    // No results: no other output is kept.
    runProgress().finish();
    if (rank == 0) {
      writeRefusal(solver->output_file, refusal);
      std::fputs(states_note.c_str(), stderr);
      std::fputs(longRunHint(kProgramName).c_str(), stderr);
      std::fflush(stderr);
    }
    destroyGeneratorMatrix(space.matrix);
    solver->finish(false);
    solver.reset();
    return 1;
  }

  Vec x;
  MatCreateVecs(space.matrix.matrix, &x, nullptr);
  MethodResult result;
  double residual = 0;
  runProgress().enter(RunPhase::Iterating);
  if (long_run) {
    LongRunSummary summary;
    {
      // The whole chain's matrix stays as it is: each part has its own.
      ResidualWatch watch(space.matrix, solver->export_filename != nullptr, false,
                          solver->method != Method::Jacobi);
      const std::clock_t start = std::clock();
      solveLongRunDistributed(space.matrix, space.initial, solver->method,
                              iterationSettings(*solver, rank), x, summary);
      solver->user_time = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
      solver->system_time = 0;
      runProgress().enter(RunPhase::Evaluating, false);
      residual = watch.measure(space.matrix, x);
    }
    // The parts together, as the report and the export tell them.
    const PartOutcome all = combinedOutcome(summary);
    result.iterations = all.iterations;
    (solver->krylov() ? result.residual : result.max_diff) = all.last_measure;
    const long long nonzero = space.matrix.nonzero;
    destroyGeneratorMatrix(space.matrix);
    write(*solver, space, result, nonzero, residual, x, rank, &summary);
    VecDestroy(&x);
    solver->finish(true);
    solver.reset();
    return 0;
  }
  {
    ResidualWatch watch(space.matrix, solver->export_filename != nullptr, solver->krylov(),
                        solver->method != Method::Jacobi);
    result = solve(space.matrix, *solver, classes.reached_by_all, x, rank);
    // The residual belongs to the evaluation, as in the sequential solver.
    runProgress().enter(RunPhase::Evaluating, false);
    residual = watch.measure(space.matrix, x);
  }
  const long long nonzero = space.matrix.nonzero;
  destroyGeneratorMatrix(space.matrix);
  write(*solver, space, result, nonzero, residual, x, rank);
  VecDestroy(&x);
  solver->finish(true);
  solver.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The scanners stop at "--"; PETSc sees only what follows it.
  int scan_argc = argc;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      scan_argc = i;
      break;
    }
  }
  std::vector<char*> petsc_words{argv[0]};
  for (int i = scan_argc + 1; i < argc; ++i) petsc_words.push_back(argv[i]);
  petsc_words.push_back(nullptr);
  int petsc_argc = static_cast<int>(petsc_words.size()) - 1;
  char** petsc_argv = petsc_words.data();
  if (PetscInitialize(&petsc_argc, &petsc_argv, nullptr, nullptr) != 0) return 1;
  // From here the C library serves large blocks from its heap.
  large_blocks::placeInHeap();
  PetscPushErrorHandler(abortOnPetscError, nullptr);

  int status = 0;
  try {
    status = run(scan_argc, argv);
  } catch (const std::bad_alloc&) {
    // Another rank may be waiting for this one: the whole job ends here.
    std::fputs(kOutOfMemoryMessage, stderr);
    abortJob(1);
  } catch (const AccessException&) {
    std::fputs(kAccessMessage, stderr);
    abortJob(1);
  } catch (const RunEnd& end) {
    // A failure inside the shared library code (fatal_error, the plot
    // writer): only rank 0 calls it with files open, and the other ranks may
    // be waiting in a collective call, so the text is written here and the
    // whole job ends with the run's status. A rank other than 0 writes its
    // text too rather than lose it; its stream is standard output or error.
    writeRunEnd(end);
    abortJob(end.status);
  }
  endJob(status);
}
